/*
 * Runs the program's decode and encode commands, which write one file per input, and checks the
 * written files directly. initTestCase uses sox to make sixteen distinct six-second WAV files in
 * two folders that share names. Each test empties its own output folder first. Outputs are
 * compared by relative path and bytes through filesBelow, and manifests of JSON lines are counted
 * per input through doneLines. The kill test stops a two-job run by signal and checks, by inode
 * and nanosecond modification time, that the resumed run leaves finished files untouched.
 */
#include "QueltaRun.h"
#include "support/Mp3Fixtures.h"
#include "support/TestFiles.h"
#include "support/Tools.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

// The batch layer under the commands that write a file per input (decode,
// encode): output names, plans, a killed run resumed, shards run by GNU parallel.
class BatchConvertTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void templatesNameOutputsFromTags();
    void collisionsAreRefusedBeforeAnythingRuns();
    void planWritesNothing();
    void killedRunResumesEveryFileExactlyOnce();
    void fourShardsByParallelEqualOneRun();

  private:
    QString path(const QString& relative) const { return dir_.filePath(relative); }
    QString emptyFolder(const QString& relative) const;
    // Every file below `folder` with its bytes, by path below it.
    static QMap<QString, QByteArray> filesBelow(const QString& folder);
    // The "done" lines of a manifest (or of several concatenated) by input.
    static QMap<QString, int> doneLines(const QByteArray& manifest);

    QTemporaryDir dir_;
    Mp3Fixtures fixtures_{dir_.path()};
    QString wavs_; // 16 WAV files of 6 s in two folders, each name in both
};

void BatchConvertTest::initTestCase() {
    QVERIFY(dir_.isValid());
    wavs_ = path("wavs");
    const QString tone = path("tone.wav");
    // One pink-noise tone at 44.1 kHz, stereo, 16-bit and six seconds long, from which all sixteen
    // files are made.
    runToolOrThrow("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "6",
                           "pinknoise", "vol", "0.3"});
    for (int i = 0; i < 16; ++i) {
        // The same names in both folders.
        const QString name = QStringLiteral("%1/%2 track.wav").arg(i < 8 ? "a" : "b b").arg(i % 8);
        QDir().mkpath(QFileInfo(wavs_ + '/' + name).path());
        // Each file different, so that a mixed-up output shows.
        runToolOrThrow("sox", {tone, wavs_ + '/' + name, "vol", QString::number(0.5 + i / 40.0)});
    }
}

QString BatchConvertTest::emptyFolder(const QString& relative) const {
    // Outputs left by an earlier test or run would otherwise be counted with the new ones.
    QDir(path(relative)).removeRecursively();
    QDir().mkpath(path(relative));
    return path(relative);
}

QMap<QString, QByteArray> BatchConvertTest::filesBelow(const QString& folder) {
    QMap<QString, QByteArray> files;
    // Hidden files are included, so a stray dot file in an output folder also shows.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Keys are relative to the folder, so two folders' trees compare equal when their contents
        // match.
        files.insert(QDir(folder).relativeFilePath(file), readBytes(file));
    }
    return files;
}

QMap<QString, int> BatchConvertTest::doneLines(const QByteArray& manifest) {
    QMap<QString, int> done;
    for (const QByteArray& line : manifest.split('\n')) {
        // An empty or non-JSON line, such as the one after the final newline, gives an empty
        // object and is not counted.
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record["status"] == "done")
            ++done[record["input"].toString()];
    }
    return done;
}

void BatchConvertTest::templatesNameOutputsFromTags() {
    const QString mp3s = emptyFolder("tagged");
    fixtures_.mp3("tagged/one.mp3", {"--ta", "AC/DC", "--tt", "Who?", "--tn", "4"});
    fixtures_.mp3("tagged/two.mp3", {"--tt", "Second"});
    const QString out = emptyFolder("tagged-out");
    const QueltaResult result =
        runQuelta({"decode", mp3s, "-r", "--include", "*.mp3", "--out-dir", out, "--template",
                   "{artist}/{track:02} {title}.{ext}.wav"});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    // The expected names show the slash and question mark turned into underscores, the track
    // padded to two digits, and a missing artist and track replaced by Unknown.
    QCOMPARE(filesBelow(out).keys(),
             (QStringList{"AC_DC/04 Who_.mp3.wav", "Unknown/Unknown Second.mp3.wav"}));
}

void BatchConvertTest::collisionsAreRefusedBeforeAnythingRuns() {
    // "a/0 track.wav" and "b b/0 track.wav" have the same stem.
    const QString out = emptyFolder("collide");
    const QueltaResult result =
        runQuelta({"encode", "-r", wavs_, "--out-dir", out, "--template", "{stem}.mp3"});
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains("0 track.wav"), result.err.constData());
    QVERIFY(filesBelow(out).isEmpty());
}

void BatchConvertTest::planWritesNothing() {
    const QString out = emptyFolder("planned");
    const QString manifest = path("planned.jsonl");
    const QStringList command{"--json",     "encode", "-r",         wavs_,
                              "--out-dir",  out,      "--template", "{relpath}/{stem}.mp3",
                              "--manifest", manifest};
    // A plan run must leave both the output folder and the manifest untouched.
    const QueltaResult plan = runQuelta(command + QStringList{"--plan"});
    QCOMPARE(plan.exitCode, 0);
    QVERIFY(filesBelow(out).isEmpty());
    QVERIFY(!QFile::exists(manifest));
    QStringList planned;
    for (const QJsonObject& line : plan.jsonLines()) {
        QCOMPARE(line["type"], "plan");
        QCOMPARE(line["action"], "run");
        // Relative to the output folder, so the list can be compared with filesBelow's keys.
        planned.append(QDir(out).relativeFilePath(line["output"].toString()));
    }
    // The plan names exactly what the run then writes.
    QCOMPARE(runQuelta(command).exitCode, 0);
    // The plan lists outputs in input order, while QMap keys come sorted, so both are sorted
    // before comparing.
    planned.sort();
    QStringList written = filesBelow(out).keys();
    QCOMPARE(planned, written);
    // One planned output per WAV file.
    QCOMPARE(planned.size(), 16);
}

void BatchConvertTest::killedRunResumesEveryFileExactlyOnce() {
    const QString whole = emptyFolder("whole");
    // An uninterrupted reference run whose files the resumed run must match byte for byte.
    QCOMPARE(runQuelta({"encode", "-r", wavs_, "--out-dir", whole}).exitCode, 0);

    const QString out = emptyFolder("killed");
    const QString manifest = path("killed.jsonl");
    const QStringList command{"encode", "-r", wavs_,        "--out-dir", out,
                              "--jobs", "2",  "--manifest", manifest};
    QProcess run;
    run.start(queltaProgram(), command);
    QVERIFY(run.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    // Polls every 5 ms until six inputs are done, for at most 60 s.
    while (doneLines(QFile::exists(manifest) ? readBytes(manifest) : QByteArray()).size() < 6 &&
           clock.elapsed() < 60000)
        QTest::qWait(5);
    QCOMPARE(run.state(), QProcess::Running); // killed halfway, not after the end
    ::kill(pid_t(run.processId()), SIGKILL);
    QVERIFY(run.waitForFinished());
    const int doneBeforeKill = doneLines(readBytes(manifest)).size();
    // At least one input must still be left for the resumed run.
    QVERIFY(doneBeforeKill < 16);

    // What the killed run finished must not be written again.
    QMap<QString, std::pair<ino_t, qint64>> finished;
    for (const QString& file : filesBelow(out).keys()) {
        struct stat status {};
        QVERIFY(::stat(QFile::encodeName(out + '/' + file).constData(), &status) == 0);
        // Seconds times 10^9 plus nanoseconds gives one number that changes if the file is written
        // again. A changed inode shows a file that was replaced.
        finished.insert(file, {status.st_ino, qint64(status.st_mtim.tv_sec) * 1000000000 +
                                                  status.st_mtim.tv_nsec});
    }
    const QueltaResult resumed = runQuelta(command + QStringList{"--resume", "--json"});
    QVERIFY2(resumed.exitCode == 0, resumed.err.constData());
    // Every file the killed run left counts as skipped.
    QCOMPARE(resumed.jsonLines().last()["skipped"].toInt(), finished.size());
    for (auto it = finished.cbegin(); it != finished.cend(); ++it) {
        struct stat status {};
        QVERIFY(::stat(QFile::encodeName(out + '/' + it.key()).constData(), &status) == 0);
        QCOMPARE(status.st_ino, it.value().first);
        QCOMPARE(qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
                 it.value().second);
    }
    const QMap<QString, int> done = doneLines(readBytes(manifest));
    // Across both runs, each of the sixteen inputs has exactly one done line.
    QCOMPARE(done.size(), 16);
    for (const int lines : done)
        QCOMPARE(lines, 1);
    QCOMPARE(filesBelow(out), filesBelow(whole)); // nothing more, nothing less, same bytes
}

void BatchConvertTest::fourShardsByParallelEqualOneRun() {
    const QString whole = emptyFolder("unsharded");
    const QString sharded = emptyFolder("sharded");
    const QString manifests = emptyFolder("manifests");
    const QString nameTemplate = "{relpath}/{stem}.mp3";
    // A single unsharded run with the same template, as reference for the four shards.
    QCOMPARE(
        runQuelta({"encode", "-r", wavs_, "--out-dir", whole, "--template", nameTemplate}).exitCode,
        0);
    // As the README's recipe runs it, with this machine as the one host.
    const ToolResult shards =
        runTool("parallel", {"-q",         "-j",         "2",
                             "--sshlogin", ":",          queltaProgram(),
                             "-q",         "encode",     "-r",
                             wavs_,        "--out-dir",  sharded,
                             "--template", nameTemplate, "--shard",
                             "{}/4",       "--manifest", manifests + "/shard-{}.jsonl",
                             "--resume",   ":::",        "1",
                             "2",          "3",          "4"});
    QVERIFY2(shards.exitCode == 0, shards.err.constData());
    // The shards together write the same files with the same bytes as the single run.
    QCOMPARE(filesBelow(sharded), filesBelow(whole));
    QByteArray all;
    // parallel puts each shard's number into shard-{}.jsonl, so the four manifests are
    // concatenated and counted together.
    for (const QByteArray& manifest : filesBelow(manifests))
        all += manifest;
    const QMap<QString, int> done = doneLines(all);
    // Each input was done once, by exactly one shard.
    QCOMPARE(done.size(), 16);
    for (const int lines : done)
        QCOMPARE(lines, 1);
    // Each shard took a part, none all.
    for (const QByteArray& manifest : filesBelow(manifests))
        QVERIFY(doneLines(manifest).size() < 16);
}

QTEST_GUILESS_MAIN(BatchConvertTest)
#include "BatchConvertTest.moc"
