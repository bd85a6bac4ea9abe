/*
 * Checks ManifestWriter, which appends one JSON line per record with the input's path, size and
 * mtime, the output path, status and a done output's SHA-256, and ManifestIndex, which reads such
 * a file back into a Run, Adopted or Finished verdict for an input and output. init gives each
 * test a fresh temporary directory, so no manifest carries over between tests.
 */
#include "core/batch/Manifest.h"

#include "support/TestFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// Manifests: what is written, and what --resume makes of it.
class ManifestTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void linesCarryWhatResumeNeeds();
    void verdicts();
    void cutLastLineIsPassedOver();

  private:
    // Appends one line for input_ to manifest_; the status decides which extra fields are filled.
    void record(const QString& status, const QString& output = {});
    QString path(const QString& name) const { return dir_->filePath(name); }

    std::unique_ptr<QTemporaryDir> dir_;
    QString input_, output_, manifest_;
};

void ManifestTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    input_ = path("in.wav");
    output_ = path("out.mp3");
    manifest_ = path("run.jsonl");
    writeBytes(input_, "input bytes");
}

void ManifestTest::record(const QString& status, const QString& output) {
    // The input's stamp is taken now, so a later change to the input no longer matches this line.
    ManifestRecord line{input_, FileStamp::of(input_), output, status, {}, {}, {}};
    if (status == "done" && !output.isEmpty())
        line.sha256 = sha256Of(output);
    if (status == "started")
        line.outputBefore = FileStamp::of(output);
    ManifestWriter(manifest_).append(line);
}

void ManifestTest::linesCarryWhatResumeNeeds() {
    writeBytes(output_, "abc");
    record("done", output_);
    const QJsonObject line = QJsonDocument::fromJson(readBytes(manifest_)).object();
    QCOMPARE(line["input"].toString(), input_);
    // 11 is the length of "input bytes" written in init.
    QCOMPARE(line["size"].toInt(), 11);
    QVERIFY(line["mtime"].toString().endsWith('Z'));
    QCOMPARE(line["output"].toString(), output_);
    QCOMPARE(line["status"].toString(), "done");
    // sha256sum of "abc"
    QCOMPARE(line["sha256"].toString(),
             "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The error key is present but null on a line without an error.
    QVERIFY(line["error"].isNull());
}

void ManifestTest::verdicts() {
    using V = ManifestIndex::Verdict;
    QCOMPARE(ManifestIndex(manifest_).verdict(input_, output_), V::Run); // no manifest yet

    record("started", output_); // killed before the output took its name
    QCOMPARE(ManifestIndex(manifest_).verdict(input_, output_), V::Run);
    writeBytes(output_, "whole output"); // killed after it did, before "done"
    // The output exists now, though the started line saw none, so it is taken as this run's work
    // without a rerun.
    QCOMPARE(ManifestIndex(manifest_).verdict(input_, output_), V::Adopted);

    record("done", output_);
    QCOMPARE(ManifestIndex(manifest_).verdict(input_, output_), V::Finished);
    // A done line counts only for the output it names.
    QCOMPARE(ManifestIndex(manifest_).verdict(input_, path("elsewhere.mp3")), V::Run);

    writeBytes(output_, "changed output");
    // The output's bytes no longer match the done line's hash.
    QCOMPARE(ManifestIndex(manifest_).verdict(input_, output_), V::Run);
    record("done", output_);
    // The pause lets the rewritten input get an mtime different from the one just recorded.
    QTest::qWait(20);
    writeBytes(input_, "changed input!");
    QCOMPARE(ManifestIndex(manifest_).verdict(input_, output_), V::Run);

    record("started", output_); // the output existed when this run started it
    // Unlike the earlier Adopted case, the output was already there when this line was written, so
    // it is not adopted.
    QCOMPARE(ManifestIndex(manifest_).verdict(input_, output_), V::Run);
    record("failed");
    record("done"); // a command that writes no file
    // The last done line, with an empty output and so no hash, outweighs the failed line before
    // it.
    QCOMPARE(ManifestIndex(manifest_).verdict(input_, {}), V::Finished);
}

void ManifestTest::cutLastLineIsPassedOver() {
    record("done");
    QFile file(manifest_);
    QVERIFY(file.open(QIODevice::Append));
    // Leaves the file ending mid-line without a newline, as a write cut off partway would.
    file.write(R"({"input":"cut","status":"do)");
    file.close();
    record("done"); // must start a line of its own
    const QList<QByteArray> lines = readBytes(manifest_).split('\n');
    QCOMPARE(lines.size(), 4); // three lines and the empty rest
    // The record after the cut sits on a line of its own, not joined to the cut text.
    QVERIFY(QJsonDocument::fromJson(lines[2]).isObject());
    // The index passes over the unparseable line and still finds a done line.
    QCOMPARE(ManifestIndex(manifest_).verdict(input_, {}), ManifestIndex::Verdict::Finished);
}

QTEST_GUILESS_MAIN(ManifestTest)
#include "ManifestTest.moc"
