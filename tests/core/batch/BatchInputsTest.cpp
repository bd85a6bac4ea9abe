/*
 * Tests collectInputs, which turns an InputSelection of named paths, a list file, a recursion flag
 * and include and exclude globs into BatchInput records with a path, a key and a relative folder.
 * initTestCase builds one shared tree of awkward names and symbolic links; most tests select part
 * of it and compare the keys, or canonical paths, against fixed lists or the output of find.
 * paths() makes paths canonical, so different spellings of one file compare equal.
 */
#include "core/batch/BatchInputs.h"

#include "support/TestFiles.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

// Collecting inputs from folders, lists and globs, checked against find(1).
class BatchInputsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void recursiveWalkTakesEveryFileOnceLikeFind();
    void folderFilesComeInNameOrderBeforeSubfolders();
    void folderWithoutRecursiveIsRefused();
    void linkedFileIsTakenWhereItLies_data();
    void linkedFileIsTakenWhereItLies();
    void listsSplitOnNewlinesOrNuls_data();
    void listsSplitOnNewlinesOrNuls();
    void includeAndExclude_data();
    void includeAndExclude();
    void missingNamedFileIsKeptAndUnreadableListFails();

  private:
    QString tree(const QString& relative = {}) const { return dir_.filePath("tree/" + relative); }
    QSet<QString> paths(const QList<BatchInput>& inputs) const;

    QTemporaryDir dir_;
    // Spaces, a newline, non-ASCII characters, a leading dash, nested folders, an upper-case
    // extension, the same name a.mp3 in two folders and a non-MP3 file.
    const QStringList oddNames_{"plain.mp3",        "with space.mp3",    "new\nline.mp3",
                                "ünïcødé ♫.mp3",    "-leading dash.mp3", "sub/a.mp3",
                                "sub/deeper/b.MP3", "sub/notes.txt",     "other/a.mp3"};
};

void BatchInputsTest::initTestCase() {
    QVERIFY(dir_.isValid());
    for (const QString& name : oddNames_) {
        QDir().mkpath(QFileInfo(tree(name)).path());
        // Each file holds its own name, so no two files have the same contents.
        writeBytes(tree(name), name.toUtf8());
    }
    // A link to a folder inside the tree and one to a folder outside it: neither
    // is followed. A link to a file of the tree does not bring it twice.
    QVERIFY(QFile::link(tree("sub"), tree("loop")));
    QDir().mkpath(dir_.filePath("outside"));
    writeBytes(dir_.filePath("outside/far.mp3"), "far");
    QVERIFY(QFile::link(dir_.filePath("outside"), tree("far")));
    // The link's name sorts after the file it points to.
    QVERIFY(QFile::link(tree("plain.mp3"), tree("zz link.mp3")));
}

// canonicalFilePath resolves links and "..", so a link and its target give the same entry.
QSet<QString> BatchInputsTest::paths(const QList<BatchInput>& inputs) const {
    QSet<QString> set;
    for (const BatchInput& input : inputs)
        set.insert(QFileInfo(input.path).canonicalFilePath());
    return set;
}

void BatchInputsTest::recursiveWalkTakesEveryFileOnceLikeFind() {
    InputSelection selection;
    // The tree, a folder inside it and a file inside it are all named; each file must still come
    // once.
    selection.paths = {tree(), tree("sub"), tree("plain.mp3")};
    selection.recursive = true;
    const QList<BatchInput> inputs = collectInputs(selection);

    QSet<QString> expected;
    // find lists regular files only and does not follow links; -print0 with a split on NUL keeps
    // the name with a newline whole.
    for (const QByteArray& found :
         runToolOrThrow("find", {tree(), "-type", "f", "-print0"}).split('\0'))
        if (!found.isEmpty())
            expected.insert(QFileInfo(QFile::decodeName(found)).canonicalFilePath());
    // Comparing sizes catches duplicates that the set would hide.
    QCOMPARE(inputs.size(), expected.size());
    QCOMPARE(paths(inputs), expected);

    for (const BatchInput& input : inputs) {
        QVERIFY2(QFile::exists(input.path), qPrintable(input.path));
        // Keys are relative to the tree, since the tree covers the other two named paths.
        QCOMPARE(tree(input.key), QDir::cleanPath(input.path));
        // relativeDir is the key without its last part, which is empty for files at the top.
        QCOMPARE(input.relativeDir, input.key.section('/', 0, -2));
    }
}

void BatchInputsTest::folderFilesComeInNameOrderBeforeSubfolders() {
    InputSelection selection;
    selection.paths = {tree("sub")};
    selection.recursive = true;
    QStringList keys;
    for (const BatchInput& input : collectInputs(selection))
        keys.append(input.key);
    // A folder's own files come first, in name order, and then its subfolders; with no globs,
    // non-MP3 files are taken too.
    QCOMPARE(keys, (QStringList{"a.mp3", "notes.txt", "deeper/b.MP3"}));
}

void BatchInputsTest::folderWithoutRecursiveIsRefused() {
    InputSelection selection;
    selection.paths = {tree("plain.mp3"), tree("sub")};
    // Naming a folder without the recursive flag throws, even when a file is named as well.
    QVERIFY_THROWS_EXCEPTION(BatchUsageError, collectInputs(selection));
}

void BatchInputsTest::linkedFileIsTakenWhereItLies_data() {
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<QStringList>("keys");
    // "a first.mp3" comes before the file it links to; two links share a
    // target outside the walk, which is taken once, by the first.
    QTest::newRow("one folder") << QStringList{"walk"} << QStringList{"b.mp3", "in/song.mp3"};
    QTest::newRow("a folder named again inside it")
        << QStringList{"walk", "walk/in"} << QStringList{"b.mp3", "in/song.mp3"};
    QTest::newRow("the link named alone")
        << QStringList{"walk/a first.mp3"} << QStringList{"walk/a first.mp3"};
}

void BatchInputsTest::linkedFileIsTakenWhereItLies() {
    QFETCH(QStringList, named);
    QFETCH(QStringList, keys);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("walk/in"));
    writeBytes(dir.filePath("walk/in/song.mp3"), "song");
    writeBytes(dir.filePath("far.mp3"), "far");
    QVERIFY(QFile::link(dir.filePath("walk/in/song.mp3"), dir.filePath("walk/a first.mp3")));
    QVERIFY(QFile::link(dir.filePath("far.mp3"), dir.filePath("walk/b.mp3")));
    QVERIFY(QFile::link(dir.filePath("far.mp3"), dir.filePath("walk/c.mp3")));
    InputSelection selection;
    for (const QString& path : named)
        selection.paths.append(dir.filePath(path));
    selection.recursive = true;
    QStringList got;
    for (const BatchInput& input : collectInputs(selection))
        got.append(input.key.startsWith('/') ? QDir(dir.path()).relativeFilePath(input.key)
                                             : input.key);
    QCOMPARE(got, keys);
}

void BatchInputsTest::listsSplitOnNewlinesOrNuls_data() {
    QTest::addColumn<bool>("nul");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("newlines") << false << QStringList{"plain.mp3", "with space.mp3"};
    QTest::newRow("NULs, names with a newline and a dash")
        << true << QStringList{"new\nline.mp3", "-leading dash.mp3", "ünïcødé ♫.mp3"};
}

void BatchInputsTest::listsSplitOnNewlinesOrNuls() {
    QFETCH(bool, nul);
    QFETCH(QStringList, listed);
    QByteArray list;
    for (const QString& name : listed)
        list += QFile::encodeName(tree(name)) + (nul ? '\0' : '\n');
    const QString listFile = dir_.filePath(nul ? "list0" : "list");
    writeBytes(listFile, list);
    InputSelection selection;
    selection.filesFrom = listFile;
    selection.nullSeparated = nul;
    QStringList got;
    for (const BatchInput& input : collectInputs(selection))
        got.append(QFileInfo(input.path).fileName());
    QCOMPARE(got, listed);
}

void BatchInputsTest::includeAndExclude_data() {
    QTest::addColumn<QStringList>("includes");
    QTest::addColumn<QStringList>("excludes");
    QTest::addColumn<QStringList>("keys");
    // Globs are case-sensitive, an exclude beats an include, and a glob with a slash is matched
    // against the key's folder part too.
    QTest::newRow("name glob") << QStringList{"*.txt"} << QStringList{} << QStringList{"notes.txt"};
    QTest::newRow("case matters") << QStringList{"*.mp3"} << QStringList{} << QStringList{"a.mp3"};
    QTest::newRow("exclude wins") << QStringList{"*.mp3", "*.MP3"} << QStringList{"a.*"}
                                  << QStringList{"deeper/b.MP3"};
    QTest::newRow("path glob") << QStringList{} << QStringList{"deeper/*"}
                               << QStringList{"a.mp3", "notes.txt"};
}

void BatchInputsTest::includeAndExclude() {
    QFETCH(QStringList, includes);
    QFETCH(QStringList, excludes);
    QFETCH(QStringList, keys);
    InputSelection selection;
    selection.paths = {tree("sub")};
    selection.recursive = true;
    selection.includes = includes;
    selection.excludes = excludes;
    QStringList got;
    for (const BatchInput& input : collectInputs(selection))
        got.append(input.key);
    QCOMPARE(got, keys);
}

void BatchInputsTest::missingNamedFileIsKeptAndUnreadableListFails() {
    InputSelection selection;
    // A named file that does not exist is still returned, not dropped.
    selection.paths = {tree("missing.mp3")};
    const QList<BatchInput> inputs = collectInputs(selection);
    QCOMPARE(inputs.size(), 1);
    QCOMPARE(inputs.first().path, tree("missing.mp3"));

    selection.filesFrom = dir_.filePath("no-such-list");
    // A list file that cannot be read throws, unlike a missing named file.
    QVERIFY_THROWS_EXCEPTION(ComponentError, collectInputs(selection));
}

QTEST_GUILESS_MAIN(BatchInputsTest)
#include "BatchInputsTest.moc"
