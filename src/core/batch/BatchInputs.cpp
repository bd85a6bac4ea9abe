#include "core/batch/BatchInputs.h"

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

class Collector {
  public:
    explicit Collector(const InputSelection& selection)
        : selection_(selection), includes_(globs(selection.includes)),
          excludes_(globs(selection.excludes)) {}

    void addNamed(const QString& path) {
        const QFileInfo info(path);
        if (info.isDir()) {
            if (!selection_.recursive)
                throw BatchUsageError(
                    QStringLiteral("\"%1\" is a folder; -r takes the files in it.").arg(path));
            walk(QDir(path), path, {});
            return;
        }
        const QString canonical = info.canonicalFilePath();
        add({path, {}, QDir::cleanPath(path)},
            canonical.isEmpty() ? info.absoluteFilePath() : canonical);
    }

    QList<BatchInput> inputs;

  private:
    void walk(const QDir& dir, const QString& shown, const QString& relative) {
        const QString canonicalDir = dir.canonicalPath();
        const QFileInfoList entries = dir.entryInfoList(
            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
            QDir::Name | QDir::DirsLast);
        for (const QFileInfo& entry : entries) {
            const QString name = entry.fileName();
            const QString path = shown.endsWith('/') ? shown + name : shown + '/' + name;
            const QString key = relative.isEmpty() ? name : relative + '/' + name;
            if (entry.isDir()) {
                if (!entry.isSymLink())
                    walk(QDir(entry.filePath()), path, key);
            } else {
                // Only a link can reach a file that is also reached by another path.
                add({path, relative, key},
                    entry.isSymLink() ? entry.canonicalFilePath() : canonicalDir + '/' + name);
            }
        }
    }

    void add(const BatchInput& input, const QString& identity) {
        if (!includes_.isEmpty() && !anyMatches(includes_, input))
            return;
        if (anyMatches(excludes_, input))
            return;
        // A digest stands for the path: a million paths would hold hundreds of megabytes.
        const QByteArray digest =
            QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Md5);
        Digest key;
        std::memcpy(&key, digest.constData(), sizeof key);
        if (seen_.insert(key).second)
            inputs.append(input);
    }

    const InputSelection& selection_;
    QByteArrayList includes_, excludes_;
    std::unordered_set<Digest, DigestHash> seen_;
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

} // namespace

QList<BatchInput> collectInputs(const InputSelection& selection) {
    Collector collector(selection);
    for (const QString& path : selection.paths)
        collector.addNamed(path);
    if (!selection.filesFrom.isEmpty())
        for (const QString& path : listedPaths(selection))
            collector.addNamed(path);
    return collector.inputs;
}
