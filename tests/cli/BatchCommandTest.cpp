/*
 * Runs the program's info command as a child process against a temporary tree of copied MP3s. The
 * tree has awkward names, a symbolic link to a folder and one non-audio file. Each test checks the
 * JSON output: inputs match what find selects, a folder without -r is refused, two jobs keep input
 * order, four shards run by GNU parallel cover one whole run, and resume reruns only a changed
 * file. initTestCase builds the tree once, the later tests read it, and the last one appends to
 * one of its files.
 */
#include "QueltaRun.h"
#include "support/Mp3Fixtures.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

// The batch layer under a command that reads files (`info`): which inputs a
// run takes, in which order it reports them, and how shards split them.
class BatchCommandTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void inputsAgreeWithFind_data();
    void inputsAgreeWithFind();
    void folderWithoutRecursionIsAUsageError();
    void resultsComeInInputOrderWithTwoJobs();
    void shardsRunByParallelTakeEveryItemOnce();
    void resumeSkipsWhatTheManifestRecordsAsDone();

  private:
    // A path below the tree folder. With no argument, it is the tree folder itself.
    QString tree(const QString& relative = {}) const { return dir_.filePath("tree/" + relative); }
    QStringList found(const QStringList& findArguments) const;
    static QStringList paths(const QueltaResult& result);

    QTemporaryDir dir_;
    // Declared after dir_, so it is built once the temporary folder exists.
    Mp3Fixtures fixtures_{dir_.path()};
};

void BatchCommandTest::initTestCase() {
    QVERIFY(dir_.isValid());
    const QString mp3 = fixtures_.mp3("source.mp3");
    for (const QString name :
         {"plain.mp3", "with space.mp3", "new\nline.mp3", "ünïcødé ♫.mp3", "-leading dash.mp3",
          "sub/a.mp3", "sub/deeper/b.mp3", "-dash folder/c.mp3", "other/a.mp3"}) {
        // QFile::copy creates no folders, so each name's parent folder is made first.
        QDir().mkpath(QFileInfo(tree(name)).path());
        QVERIFY(QFile::copy(mp3, tree(name)));
    }
    fixtures_.file("tree/sub/notes.txt", "not audio");
    // find, run without -L, neither descends into this link nor counts it as a file. Any input the
    // program reached through it would therefore make the comparisons differ.
    QVERIFY(QFile::link(tree("sub"), tree("link to sub")));
}

QStringList BatchCommandTest::found(const QStringList& findArguments) const {
    QStringList list;
    // Null-terminated output keeps the name with a newline whole. The empty piece after the last
    // null is skipped, and cleanPath makes these paths comparable with those from paths().
    for (const QByteArray& path :
         runToolOrThrow("find", QStringList{tree()} + findArguments + QStringList{"-print0"})
             .split('\0'))
        if (!path.isEmpty())
            list.append(QDir::cleanPath(QFile::decodeName(path)));
    return list;
}

QStringList BatchCommandTest::paths(const QueltaResult& result) {
    QStringList list;
    // Every line but the summary names one input, for a result and for a failure alike.
    for (const QJsonObject& line : result.jsonLines())
        if (line["type"] != "summary")
            list.append(QDir::cleanPath(line["path"].toString()));
    return list;
}

void BatchCommandTest::inputsAgreeWithFind_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("findArguments");
    QTest::addColumn<bool>("listOnStdin");
    QTest::newRow("-r with include") << QStringList{"-r", tree(), "--include", "*.mp3"}
                                     << QStringList{"-type", "f", "-name", "*.mp3"} << false;
    QTest::newRow("-r with excludes")
        << QStringList{"-r", "--exclude", "*.txt", tree(), "--exclude", "sub/*"}
        << QStringList{"-type", "f", "!", "-name", "*.txt", "!", "-path", tree("sub/*")} << false;
    // This row feeds find's own list to the program on standard input, null-separated, so that
    // order can be checked as well.
    QTest::newRow("--files-from - with -0") << QStringList{"--files-from", "-", "-0"}
                                            << QStringList{"-type", "f", "-name", "*.mp3"} << true;
}

void BatchCommandTest::inputsAgreeWithFind() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, findArguments);
    QFETCH(bool, listOnStdin);
    const QStringList expected = found(findArguments);
    QByteArray list;
    for (const QString& path : expected)
        list += QFile::encodeName(path) + '\0';
    const QueltaResult result =
        runQuelta(QStringList{"--json", "info"} + arguments, listOnStdin ? list : QByteArray());
    QVERIFY2(result.exitCode == 0, result.err.constData());
    const QStringList got = paths(result);
    // A set no smaller than the list means no path was reported twice.
    QCOMPARE(QSet<QString>(got.begin(), got.end()).size(), got.size()); // each once
    if (listOnStdin)
        QCOMPARE(got, expected); // in the list's order
    else
        QCOMPARE(QSet<QString>(got.begin(), got.end()),
                 QSet<QString>(expected.begin(), expected.end()));
}

void BatchCommandTest::folderWithoutRecursionIsAUsageError() {
    // A file given next to a folder must not run on its own while the folder is refused.
    const QueltaResult result = runQuelta({"info", tree("plain.mp3"), tree("sub")});
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.err.contains("-r"));
    QVERIFY(result.out.isEmpty()); // refused before anything ran
}

void BatchCommandTest::resultsComeInInputOrderWithTwoJobs() {
    // Thirty files named out of their folder's order, with missing ones among
    // them: every result and every failure is reported in its input's place.
    QDir().mkpath(dir_.filePath("many"));
    QStringList inputs;
    // i * 7 % 30 visits each of 0 to 29 once, since 7 and 30 share no factor. For example, i = 0,
    // 1, 2, 3, 4, 5 give 00, 07, 14, 21, 28, 05.
    for (int i = 0; i < 30; ++i) {
        const QString path =
            dir_.filePath(QStringLiteral("many/%1.mp3").arg(i * 7 % 30, 2, 10, QChar('0')));
        // i % 9 == 4 holds for i = 4, 13 and 22, so files 28, 01 and 04 are never created. These
        // are the three failures counted below.
        if (i % 9 != 4)
            QFile::copy(tree("plain.mp3"), path);
        inputs.append(path);
    }
    const QueltaResult result = runQuelta(QStringList{"--json", "info", "--jobs", "2"} + inputs);
    // Exit code 1 marks a run with failed items, unlike the 2 of a usage error.
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(paths(result), inputs);
    const QJsonObject summary = result.jsonLines().last();
    QCOMPARE(summary["type"], "summary");
    // 27 is the 30 inputs less the three missing files.
    QCOMPARE(summary["done"].toInt(), 27);
    QCOMPARE(summary["failed"].toInt(), 3);
}

void BatchCommandTest::shardsRunByParallelTakeEveryItemOnce() {
    // The unsharded run whose inputs the four shards together must reproduce.
    const QueltaResult whole = runQuelta({"--json", "info", "-r", tree(), "--include", "*.mp3"});
    QCOMPARE(whole.exitCode, 0);
    const ToolResult sharded =
        runTool("parallel", {"-j", "2", queltaProgram(), "--json", "info", "-r", tree(),
                             "--include", "*.mp3", "--shard", "{}/4", ":::", "1", "2", "3", "4"});
    QVERIFY2(sharded.exitCode == 0, sharded.err.constData());
    // The four shards' output, concatenated by parallel, is wrapped as a result so paths() can
    // parse it.
    QStringList fromShards = paths({0, sharded.out, {}});
    QStringList fromWhole = paths(whole);
    // Keeps an empty run from passing the comparison trivially.
    QVERIFY(fromWhole.size() >= 8);
    fromShards.sort();
    fromWhole.sort();
    QCOMPARE(fromShards, fromWhole);
}

void BatchCommandTest::resumeSkipsWhatTheManifestRecordsAsDone() {
    const QString manifest = dir_.filePath("info.jsonl");
    const QStringList run{"--json",    "info",  "-r",         tree(),
                          "--include", "*.mp3", "--manifest", manifest};
    const QueltaResult first = runQuelta(run);
    QCOMPARE(first.exitCode, 0);
    const int items = first.jsonLines().last()["done"].toInt();
    // Makes the append below land at a later modification time than the first run recorded.
    QTest::qWait(20);
    QFile changed(tree("sub/a.mp3"));
    QVERIFY(changed.open(QIODevice::Append));
    changed.write("more");
    changed.close();

    const QueltaResult resumed = runQuelta(run + QStringList{"--resume"});
    QCOMPARE(resumed.exitCode, 0);
    // Only the appended-to file runs again.
    QCOMPARE(paths(resumed), (QStringList{tree("sub/a.mp3")}));
    // Every other item from the first run counts as skipped.
    QCOMPARE(resumed.jsonLines().last()["skipped"].toInt(), items - 1);
}

QTEST_GUILESS_MAIN(BatchCommandTest)
#include "BatchCommandTest.moc"
