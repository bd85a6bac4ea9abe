/*
 * Keeps the per-input manifest used for resuming batch runs. FileStamp and sha256Of describe a
 * file by its size, its UTC modification time and its hash. ManifestWriter appends one compact
 * JSON line per record, under a mutex, and flushes each one. ManifestIndex reads every line back.
 * For each input it keeps the last "done" and the last "started" entry with their line numbers,
 * and verdict() compares them with the input and output as they are now.
 */
#include "core/batch/Manifest.h"

#include "core/ComponentError.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

namespace {

// Empty text is recorded as JSON null.
QJsonValue orNull(const QString& text) {
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// A missing file is recorded as null, not as size -1.
QJsonValue stampJson(const FileStamp& stamp) {
    if (!stamp.exists())
        return {};
    return QJsonObject{{"size", stamp.size}, {"mtime", stamp.modified}};
}

// A null or absent size reads back as a stamp of a file that does not exist (size -1).
FileStamp stampFrom(const QJsonValue& size, const QJsonValue& modified) {
    if (!size.isDouble())
        return {};
    return {qint64(size.toDouble()), modified.toString()};
}

} // namespace

FileStamp FileStamp::of(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // UTC and milliseconds make the text comparable across runs whatever the local time zone.
    return {info.size(), info.lastModified().toUTC().toString(Qt::ISODateWithMs)};
}

QString sha256Of(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Both an open failure and a read failure give an empty hash.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

ManifestWriter::ManifestWriter(const QString& path) : file_(path) {
    // ReadWrite lets the constructor read the last byte, Append sends every write to the end, and
    // Unbuffered sends each write out directly.
    if (!file_.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        throw ComponentError(
            QStringLiteral("Cannot write the manifest \"%1\": %2").arg(path, file_.errorString()));
    // A line cut by a killed run must not swallow the first line of this one.
    if (file_.size() > 0 && file_.seek(file_.size() - 1) && file_.read(1) != "\n")
        file_.write("\n");
    file_.flush();
}

void ManifestWriter::append(const ManifestRecord& record) {
    // The input stamp is always written as numbers, so a missing input is recorded with size -1
    // and an empty mtime.
    QJsonObject line{{"input", record.input},
                     {"size", record.inputStamp.size},
                     {"mtime", record.inputStamp.modified},
                     {"output", orNull(record.output)},
                     {"status", record.status},
                     {"sha256", orNull(record.sha256)},
                     {"error", orNull(record.error)}};
    if (record.status == QLatin1String("started"))
        line.insert("outputBefore", stampJson(record.outputBefore));
    // Compact JSON holds no newline, so each record stays one line. It is built outside the lock.
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    // Write and flush happen under one lock, so lines from different threads never interleave.
    QMutexLocker lock(&mutex_);
    if (file_.write(bytes) != bytes.size() || !file_.flush())
        throw ComponentError(QStringLiteral("Cannot write the manifest \"%1\": %2")
                                 .arg(file_.fileName(), file_.errorString()));
}

ManifestIndex::ManifestIndex(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw ComponentError(
            QStringLiteral("Cannot read the manifest \"%1\": %2").arg(path, file.errorString()));
    // `number` counts every line, skipped ones included, so it orders entries by their place in
    // the file.
    for (qint64 number = 0; !file.atEnd(); ++number) {
        // A cut or malformed line parses to an empty object; its empty status sends it to
        // `continue`.
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        const QString status = line["status"].toString();
        const bool done = status == QLatin1String("done");
        if (!done && status != QLatin1String("started"))
            continue;
        // QHash::insert replaces, so a later line for the same input wins over an earlier one.
        const QJsonObject before = line["outputBefore"].toObject();
        (done ? done_ : started_)
            .insert(line["input"].toString(), {stampFrom(line["size"], line["mtime"]),
                                               line["output"].toString(), line["sha256"].toString(),
                                               stampFrom(before["size"], before["mtime"]), number});
    }
}

ManifestIndex::Verdict ManifestIndex::verdict(const QString& input, const QString& output) const {
    const FileStamp stamp = FileStamp::of(input);
    const auto done = done_.constFind(input);
    // For an output, a "done" line recorded without a hash never matches, and neither does an
    // output that can no longer be read.
    const bool doneMatches =
        done != done_.cend() && done->inputStamp == stamp && done->output == output &&
        (output.isEmpty() || (!done->sha256.isEmpty() && sha256Of(output) == done->sha256));
    if (doneMatches)
        return Verdict::Finished;
    const auto started = started_.constFind(input);
    // Run when no start matches this input and output, or when a later "done" line, which did not
    // match, follows the start.
    if (started == started_.cend() || output.isEmpty() || started->output != output ||
        started->inputStamp != stamp || (done != done_.cend() && done->line > started->line))
        return Verdict::Run;
    // The output changed since the killed run started it: only its own
    // finished write gives the target's name to a file (QSaveFile).
    const FileStamp now = FileStamp::of(output);
    // If the output was absent at the start (size -1) and exists now, the output is adopted. If it
    // still has its old stamp, the run is redone.
    return now.exists() && now != started->outputBefore ? Verdict::Adopted : Verdict::Run;
}
