#pragma once

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QString>

// A file as a manifest records it: size and modification time (UTC, ISO 8601
// with milliseconds); empty when it does not exist.
struct FileStamp {
    qint64 size = -1;
    QString modified;

    static FileStamp of(const QString& path);
    bool exists() const { return size >= 0; }
    bool operator==(const FileStamp&) const = default;
};

// The SHA-256 of a file's bytes in hex; empty when it cannot be read.
QString sha256Of(const QString& path);

// One line of a manifest. "started" comes before an item that writes an
// output, with the output's stamp as it was then, so that a run killed after
// the output took its name but before "done" was written is recognised.
struct ManifestRecord {
    QString input;
    FileStamp inputStamp;
    QString output;         // empty when the command writes no file per input
    QString status;         // "started", "done", "skipped" or "failed"
    QString sha256;         // of the output, with "done"
    QString error;          // with "failed"
    FileStamp outputBefore; // with "started"
};

// An append-only JSON Lines record, one line per finished item (and one per
// started one that writes an output). Each line goes out in one write as soon
// as it is appended, so a run killed at any moment leaves whole lines, at
// worst a cut last one, which readers pass over. Safe from several threads.
class ManifestWriter {
  public:
    // Throws ComponentError when the file cannot be opened for appending.
    explicit ManifestWriter(const QString& path);
    // Throws ComponentError when the line cannot be written.
    void append(const ManifestRecord& record);

  private:
    QFile file_;
    QMutex mutex_;
};

// What earlier runs recorded, for --resume: the manifest's lines (several
// runs', several shards' concatenated) by input path.
class ManifestIndex {
  public:
    enum class Verdict {
        Run,      // not finished before: run it
        Finished, // done with this very input, and the output still holds what was written
        Adopted,  // a killed run's output took its name before its "done" line: record it, do not
                  // redo it
    };

    ManifestIndex() = default;
    // Throws ComponentError when the file exists but cannot be read.
    explicit ManifestIndex(const QString& path);

    Verdict verdict(const QString& input, const QString& output) const;

  private:
    struct Entry {
        FileStamp inputStamp;
        QString output;
        QString sha256;
        FileStamp outputBefore;
        qint64 line = -1;
    };
    QHash<QString, Entry> done_;
    QHash<QString, Entry> started_;
};
