#include "core/batch/BatchInputs.h"

#include "core/batch/Shard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <fnmatch.h>
#include <unordered_set>

namespace {

QByteArrayList globs(const QStringList& patterns) {
    QByteArrayList encoded;
    for (const QString& pattern : patterns)
        encoded.append(QFile::encodeName(pattern));
    return encoded;
}

// A glob with a "/" is matched against the path below the folder the file was
// found under ("*" spans folders, as with find -path), one without against the
// file name alone (as with find -name).
bool anyMatches(const QByteArrayList& patterns, const BatchInput& input) {
    const QByteArray key = QFile::encodeName(input.key);
    const QByteArray name = key.mid(key.lastIndexOf('/') + 1);
    for (const QByteArray& pattern : patterns)
        if (fnmatch(pattern.constData(), (pattern.contains('/') ? key : name).constData(), 0) == 0)
            return true;
    return false;
}

struct Digest {
    quint64 high = 0, low = 0;
    bool operator==(const Digest&) const = default;
};
struct DigestHash {
    std::size_t operator()(const Digest& digest) const { return digest.low; }
};

QByteArray readList(const QString& name) {
    QFile list;
    const bool opened = name == QLatin1String("-")
                            ? list.open(stdin, QIODevice::ReadOnly)
                            : (list.setFileName(name), list.open(QIODevice::ReadOnly));
    if (!opened)
        throw ComponentError(
            QStringLiteral("Cannot read the list \"%1\": %2").arg(name, list.errorString()));
    return list.readAll();
}

QStringList listedPaths(const InputSelection& selection) {
    const char separator = selection.nullSeparated ? '\0' : '\n';
    QStringList paths;
    for (const QByteArray& entry : readList(selection.filesFrom).split(separator))
        if (!entry.isEmpty())
            paths.append(QFile::decodeName(entry));
    return paths;
}

// `folder`/`name`, without a doubled slash below the root.
QString joined(const QString& folder, const QString& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

} // namespace

class BatchInputs::Collector {
  public:
    Collector(const InputSelection& selection, const Shard& shard)
        : shard_(shard), includes_(globs(selection.includes)),
          excludes_(globs(selection.excludes)) {
        QStringList paths = selection.paths;
        if (!selection.filesFrom.isEmpty())
            paths += listedPaths(selection);
        named_.reserve(std::size_t(paths.size()));
        for (const QString& path : paths) {
            const FileStatus status = FileStatus::of(path);
            if (status.kind == FileStatus::Kind::Folder && !selection.recursive)
                throw BatchUsageError(
                    QStringLiteral("\"%1\" is a folder; -r takes the files in it.").arg(path));
            named_.push_back({path, status});
            if (status.kind == FileStatus::Kind::Folder)
                roots_.append(QFileInfo(path).canonicalFilePath());
        }
    }

    std::optional<BatchInput> next() {
        for (;;) {
            std::optional<Candidate> candidate =
                folders_.empty() ? nextNamed() : nextInFolder(folders_.back());
            if (!candidate && folders_.empty() && nextNamed_ >= named_.size())
                return std::nullopt;
            if (candidate && taken(*candidate))
                return candidate->input;
        }
    }

  private:
    struct Named {
        QString path;
        FileStatus status;
    };
    // A folder being walked: its entries in name order, files first, and how
    // far the walk has come.
    struct Folder {
        QFileInfoList entries;
        qsizetype at = 0;
        QString shown, relative, canonical;
    };
    struct Candidate {
        BatchInput input;
        QString identity; // the canonical path, which finds the file however it was reached
    };

    std::optional<Candidate> nextNamed() {
        if (nextNamed_ >= named_.size())
            return std::nullopt;
        Named& named = named_[nextNamed_++];
        const QString path = std::exchange(named.path, {});
        if (named.status.kind == FileStatus::Kind::Folder) {
            enter(QDir(path), path, {});
            return std::nullopt;
        }
        return Candidate{{path, {}, QDir::cleanPath(path), named.status},
                         identityOfNamed(path, named.status)};
    }

    std::optional<Candidate> nextInFolder(Folder& folder) {
        if (folder.at >= folder.entries.size()) {
            folders_.pop_back();
            return std::nullopt;
        }
        const QFileInfo entry = folder.entries[folder.at++];
        const QString name = entry.fileName();
        const QString path = joined(folder.shown, name);
        const QString key = folder.relative.isEmpty() ? name : folder.relative + '/' + name;
        if (entry.isDir()) {
            if (!entry.isSymLink())
                enter(QDir(entry.filePath()), path, key);
            return std::nullopt;
        }
        // Only a link can reach a file that is also reached by another path.
        return Candidate{{path, folder.relative, key, FileStatus::of(path)},
                         entry.isSymLink() ? entry.canonicalFilePath()
                                           : joined(folder.canonical, name)};
    }

    void enter(const QDir& dir, const QString& shown, const QString& relative) {
        folders_.push_back({dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot |
                                                  QDir::Hidden | QDir::System,
                                              QDir::Name | QDir::DirsLast),
                            0, shown, relative, dir.canonicalPath()});
    }

    // The canonical path of a file named directly. Its folder's is asked for
    // once for a run of files from one folder; only a link needs resolving.
    QString identityOfNamed(const QString& path, const FileStatus& status) {
        const QFileInfo info(path);
        if (status.link || !status.regular()) {
            const QString canonical = info.canonicalFilePath();
            return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
        }
        if (info.path() != lastFolder_) {
            lastFolder_ = info.path();
            lastCanonicalFolder_ = QFileInfo(lastFolder_).canonicalFilePath();
        }
        return joined(lastCanonicalFolder_, info.fileName());
    }

    bool passesGlobs(const BatchInput& input) const {
        return (includes_.isEmpty() || anyMatches(includes_, input)) &&
               !anyMatches(excludes_, input);
    }

    // Whether the walk of a folder named takes the file at `identity` where it lies.
    bool walkTakes(const QString& identity) const {
        for (const QString& root : roots_) {
            const QString below = root.endsWith('/') ? root : root + '/';
            if (identity.startsWith(below) && passesGlobs({{}, {}, identity.mid(below.size()), {}}))
                return true;
        }
        return false;
    }

    // A file is reached twice only through a link or by two paths named. A
    // link to a file that a walk takes where it lies is passed over, so a walk
    // of one folder remembers nothing but the targets of the other links.
    bool taken(const Candidate& candidate) {
        const BatchInput& input = candidate.input;
        if (!passesGlobs(input))
            return false;
        const bool link = input.status.link;
        if (link && walkTakes(candidate.identity))
            return false;
        return ((!link && named_.size() == 1) || firstTime(candidate.identity)) &&
               shard_.takes(input.key);
    }

    bool firstTime(const QString& identity) {
        // A digest stands for the path: a million paths would hold hundreds of megabytes.
        const QByteArray digest =
            QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Md5);
        Digest key;
        std::memcpy(&key, digest.constData(), sizeof key);
        return seen_.insert(key).second;
    }

    const Shard shard_;
    const QByteArrayList includes_, excludes_;
    std::vector<Named> named_;
    QStringList roots_; // the canonical paths of the folders named
    std::size_t nextNamed_ = 0;
    std::vector<Folder> folders_;
    QString lastFolder_, lastCanonicalFolder_;
    std::unordered_set<Digest, DigestHash> seen_;
};

BatchInputs::BatchInputs(const InputSelection& selection, const Shard& shard)
    : collector_(std::make_unique<Collector>(selection, shard)) {}

BatchInputs::~BatchInputs() = default;

std::optional<BatchInput> BatchInputs::next() {
    return collector_->next();
}

QList<BatchInput> collectInputs(const InputSelection& selection) {
    return collectInputs(selection, Shard());
}

QList<BatchInput> collectInputs(const InputSelection& selection, const Shard& shard) {
    BatchInputs found(selection, shard);
    QList<BatchInput> inputs;
    while (std::optional<BatchInput> input = found.next())
        inputs.append(std::move(*input));
    return inputs;
}
