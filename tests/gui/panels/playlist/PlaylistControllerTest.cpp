/*
 * Drives the playlist panel's buttons through a freshly built test window and checks the results:
 * the list rows, the files left in a per-test temporary folder, the remembered open and save
 * paths, and any message boxes. A scripted file chooser answers each dialog, so every test queues
 * its answers before the click that opens the dialog. A recorder catches every message box. The
 * init slot runs before each test function and each data row, giving it a new folder and window.
 * The cleanup slot then drops the window.
 */
#include "gui/panels/playlist/PlaylistController.h"

#include "gui/app/Controls.h"
#include "support/TestFiles.h"
#include "support/TestWindow.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>
#include <sys/stat.h>

namespace {
// A marker that only addFiles reads. It turns an answer into a cancelled dialog instead of a file
// name.
const QString cancel = QStringLiteral("<cancel>");
// The four panel buttons. Tests check that they are enabled again after a read, and the long-read
// test clicks all four in this order.
const QStringList commands{"FlatBttn7", "FlatBttn4", "FlatBttn9", "FlatBttn8"};
} // namespace

class PlaylistControllerTest : public QObject {
    Q_OBJECT
  private slots:
    // The list pointer refers into the window and stays valid only until cleanup resets the
    // window. Each test therefore reassigns it here.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        window = std::make_unique<TestWindow>();
        window->build();
        list = window->control<ListView>("ListView1");
    }
    void cleanup() { window.reset(); }

    void addFileAppendsTheDialogsName_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("added");
        // Worked example for the second row: answers {a, cancel, b, cancel} make four clicks,
        // create two files and must leave exactly the rows a and b.
        QTest::newRow("a first cancel appends nothing") << QStringList{cancel} << QStringList{};
        QTest::newRow("a later cancel appends nothing")
            << QStringList{"a.mp3", cancel, "b.mp3", cancel} << QStringList{"a.mp3", "b.mp3"};
        QTest::newRow("the same file twice gives two rows")
            << QStringList{"a.mp3", "a.mp3"} << QStringList{"a.mp3", "a.mp3"};
    }
    void addFileAppendsTheDialogsName() {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, added);
        addFiles(answers);
        QStringList paths;
        // The rows hold the full paths the chooser returned, so the expected names are mapped into
        // the test folder before comparing.
        for (const QString& name : added)
            paths.append(dir->filePath(name));
        QCOMPARE(shown(), paths);
        // Every dialog the clicks opened, cancelled ones included, must have been an Open dialog
        // with the MP3 filter.
        for (const ScriptedFileChooser::Call& call : window->chooser->calls) {
            QCOMPARE(call.kind, FileDialogKind::Open);
            QCOMPARE(call.filter, "MP3 File |*.mp3");
        }
        QVERIFY(window->messages->shown.isEmpty());
    }

    void clearFileRemovesOnlyTheSelectedRow_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("left");
        // The duplicates show that removal goes by the selected index and not by the text. From
        // {a, b, a}, removing index 2 leaves {a, b}, while removing index 0 leaves {b, a}.
        QTest::newRow("last of two duplicates")
            << QStringList{"/a.mp3", "/b.mp3", "/a.mp3"} << 2 << QStringList{"/a.mp3", "/b.mp3"};
        QTest::newRow("first of two duplicates")
            << QStringList{"/a.mp3", "/b.mp3", "/a.mp3"} << 0 << QStringList{"/b.mp3", "/a.mp3"};
        QTest::newRow("no selected row does nothing")
            << QStringList{"/a.mp3", "/b.mp3"} << -1 << QStringList{"/a.mp3", "/b.mp3"};
        QTest::newRow("empty list does nothing") << QStringList{} << -1 << QStringList{};
    }
    void clearFileRemovesOnlyTheSelectedRow() {
        QFETCH(QStringList, rows);
        QFETCH(int, selected);
        QFETCH(QStringList, left);
        list->rows().append(rows);
        // A selection of -1 leaves the list with no current index, so the click must remove
        // nothing.
        if (selected >= 0)
            list->setCurrentIndex(list->model()->index(selected, 0));
        click("FlatBttn4");
        QCOMPARE(shown(), left);
        QVERIFY(window->messages->shown.isEmpty());
    }

    void saveWritesEveryRowOverTheOldFile_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty list, 0 bytes") << QStringList{} << QByteArray();
        // Worked example: each 8-character path plus CR LF takes 10 bytes, so two rows give 20
        // bytes. The last row also ends with CR LF.
        QTest::newRow("two 8-character paths, 20 bytes")
            << QStringList{"C:\\a.mp3", "C:\\b.mp3"} << QByteArray("C:\\a.mp3\r\nC:\\b.mp3\r\n");
    }
    void saveWritesEveryRowOverTheOldFile() {
        QFETCH(QStringList, rows);
        QFETCH(QByteArray, bytes);
        list->rows().append(rows);
        const QString path = dir->filePath("list.m3u");
        // The old file is 1000 bytes. A save that did not truncate would leave trailing 'x' bytes,
        // and the empty-list row expects 0 bytes.
        writeBytes(path, QByteArray(1000, 'x'));
        // Clearing the calls means the count below counts only the dialog opened by the save.
        window->chooser->calls.clear();
        window->chooser->answer(path);
        click("FlatBttn8");
        QCOMPARE(readBytes(path), bytes);
        QCOMPARE(window->window->context().state.PlaylistSavePath, path);
        QCOMPARE(window->chooser->calls.size(), 1);
        QCOMPARE(window->chooser->calls[0].kind, FileDialogKind::Save);
        QCOMPARE(window->chooser->calls[0].filter, "MP3 Playlists |*.m3u");
        QVERIFY(window->messages->shown.isEmpty());
    }

    void firstCancelledSaveWritesNothing() {
        list->rows().append({"/a.mp3"});
        // A null answer is a cancelled dialog. The folder must stay empty, so no file may have
        // been created.
        window->chooser->answer(std::nullopt);
        click("FlatBttn8");
        QVERIFY(QDir(dir->path()).isEmpty());
        QVERIFY(window->messages->shown.isEmpty());
    }

    void unwritableSaveWarnsAndKeepsWhatWasThere_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("a folder in place of the file") << "folder";
        QTest::newRow("under a missing folder") << "missing/list.m3u";
    }
    void unwritableSaveWarnsAndKeepsWhatWasThere() {
        QFETCH(QString, name);
        // The folder exists in both rows. The first row's path names it, and the second row's path
        // lies under a folder that does not exist.
        QVERIFY(QDir(dir->path()).mkdir("folder"));
        list->rows().append({"/a.mp3"});
        const QString path = dir->filePath(name);
        window->chooser->answer(path);
        click("FlatBttn8");
        QCOMPARE(window->messages->shown.size(), 1);
        const RecordingMessages::Message& message = window->messages->shown[0];
        QCOMPARE(message.title, "ERROR");
        QCOMPARE(message.icon, MessageIcon::Warning);
        QVERIFY2(message.text.contains(path), qPrintable(message.text));
        // The failed save created nothing beside or inside the folder, and the rows are untouched.
        QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"folder"});
        QVERIFY(QDir(dir->filePath("folder")).isEmpty());
        QCOMPARE(shown(), QStringList{"/a.mp3"});
    }

    void foreignPlaylistOpensFieldByField() {
        list->rows().append({"/old.mp3"});
        const QString path = QFINDTESTDATA("fixtures/foreign.m3u");
        window->chooser->answer(path);
        click("FlatBttn9");
        const QStringList fields{
            "#EXTM3U",
            "#EXTINF:215",
            "Artist One - First Song",
            "C:\\Music\\Artist One\\01 First Song.mp3",
            "#EXTINF:187",
            "Smith",
            "John - Second Song",
            "D:\\Audio\\Smith, John\\Second Song.mp3",
            "#EXTINF:-1",
            "Stream Title",
            "..\\Relative\\Third.mp3",
        };
        // The list is compared whole, so the old row must be gone and every expected field,
        // directive lines included, must appear in order.
        QCOMPARE(shown(), fields);
        QCOMPARE(window->window->context().state.PlaylistOpenPath, path);
        QCOMPARE(window->chooser->calls.last().kind, FileDialogKind::Open);
        QCOMPARE(window->chooser->calls.last().filter, "MP3 Playlists |*.m3u");
        QVERIFY(window->messages->shown.isEmpty());
    }

    void openWithNothingToReadLeavesTheListEmpty_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("reported");
        QTest::newRow("missing file") << "missing.m3u" << true;
        QTest::newRow("a folder") << "folder" << true;
        // A named pipe has no writer here, so reading it would block. The open must refuse it and
        // report it instead.
        QTest::newRow("a named pipe, which would block the read") << "pipe" << true;
        QTest::newRow("empty file") << "empty.m3u" << false;
    }
    void openWithNothingToReadLeavesTheListEmpty() {
        QFETCH(QString, name);
        QFETCH(bool, reported);
        // All three entries are created in every row, so the name alone picks which one is opened.
        QVERIFY(QDir(dir->path()).mkdir("folder"));
        makeFifo("pipe");
        writeBytes(dir->filePath("empty.m3u"), {});
        list->rows().append({"/old.mp3"});
        const QString path = dir->filePath(name);
        window->chooser->answer(path);
        click("FlatBttn9");
        // In every row, including the unreported empty file, the old row is cleared.
        QCOMPARE(shown(), QStringList{});
        QCOMPARE(window->messages->shown.size(), reported ? 1 : 0);
        if (reported) {
            const RecordingMessages::Message& message = window->messages->shown[0];
            QCOMPARE(message.title, "ERROR");
            QCOMPARE(message.icon, MessageIcon::Error);
            QVERIFY2(message.text.contains(path), qPrintable(message.text));
        }
        // The buttons must be usable again after a failed or empty read.
        for (const QString& command : commands)
            QVERIFY(window->control<FlatButton>(command)->isEnabled());
    }

    void nonAsciiNamesSurviveSaveAndOpen() {
        const QStringList rows{QStringLiteral("/home/zoë/Música/日本の歌.mp3"),
                               QStringLiteral("/home/zoë/Ελληνικά/Пісня.mp3")};
        list->rows().append(rows);
        const QString path = dir->filePath(QStringLiteral("Fête ß 音楽.m3u"));
        window->chooser->answer(path);
        click("FlatBttn8");
        window->chooser->answer(path);
        click("FlatBttn9");
        QCOMPARE(shown(), rows);
        // Exactly one file exists and it has the non-ASCII name, so the save did not write under a
        // mangled name that the open then read back.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
        QVERIFY(window->messages->shown.isEmpty());
    }

    // Playlists written on Windows come in its code page; ours are UTF-8.
    void windowsCodePagePlaylistOpensAndSavesAsUtf8() {
        const QString path = dir->filePath("windows.m3u");
        // These bytes are not valid UTF-8, so the open must decode them another way to get the
        // expected names. The later save must write the exact bytes compared below.
        writeBytes(path, "Caf\xE9 del Mar.mp3\r\nBj\xF6rk.mp3\r\n");
        window->chooser->answer(path);
        click("FlatBttn9");
        QCOMPARE(shown(),
                 (QStringList{QStringLiteral("Café del Mar.mp3"), QStringLiteral("Björk.mp3")}));
        window->chooser->answer(path);
        click("FlatBttn8");
        QCOMPARE(readBytes(path), "Caf\xC3\xA9 del Mar.mp3\r\nBj\xC3\xB6rk.mp3\r\n");
        QVERIFY(window->messages->shown.isEmpty());
    }

    void addFileRefusesWhatIsNotAFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a named pipe") << "pipe"
                                      << "it is a named pipe, not a file.";
        QTest::newRow("a folder") << "folder"
                                  << "it is a folder, not a file.";
        QTest::newRow("a file gone since the dialog") << "gone.mp3"
                                                      << "no such file.";
    }
    void addFileRefusesWhatIsNotAFile() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        makeFifo("pipe");
        QVERIFY(QDir(dir->path()).mkdir("folder"));
        // One valid row is added first, so the refused add must leave it as the only row.
        addFiles({"a.mp3"});
        const QString path = dir->filePath(name);
        window->chooser->answer(path);
        click("FlatBttn7");
        QCOMPARE(shown(), QStringList{dir->filePath("a.mp3")});
        QCOMPARE(window->messages->shown.size(), 1);
        QCOMPARE(window->messages->shown[0].title, "ERROR");
        // The whole message text is compared, so the quoting and the reason wording are fixed.
        QCOMPARE(window->messages->shown[0].text,
                 QStringLiteral("Cannot read \"%1\": %2").arg(path, reason));
    }

    // Events are processed during the read, so the panel's buttons can be
    // clicked while a long playlist is read; they are disabled until it ends.
    // The read stalls at its first rows, as on a slow disk, so the clicks
    // surely arrive in the middle of it.
    void commandsClickedDuringALongReadChangeNothing() {
        QStringList entries;
        // 2000 rows keep the read going long enough for the stalled clicks to land inside it.
        for (int i = 0; i < 2000; ++i)
            entries.append(QStringLiteral("/music/%1.mp3").arg(i));
        const QString path = dir->filePath("long.m3u");
        // The rows are joined without a final line ending, so the last row has none.
        writeBytes(path, entries.join("\r\n").toUtf8());
        writeBytes(dir->filePath("other.m3u"), "/other/a.mp3\r\n/other/b.mp3\r\n");
        int rowsWhenClicked = -1;
        bool anyEnabledWhenClicked = true;
        QMetaObject::Connection stall;
        // The handler disconnects itself on its first run, so the stall happens only at the first
        // inserted rows.
        stall = connect(list->model(), &QAbstractItemModel::rowsInserted, this, [&] {
            disconnect(stall);
            // Sleeping twice the controller's event interval makes sure its next check processes
            // events. The zero-delay single shot then runs inside the read rather than after it.
            QThread::msleep(2 * PlaylistController::eventInterval.count());
            QTimer::singleShot(0, this, [&] {
                // Recording the row count at this moment shows that the clicks happened mid-read:
                // it must be above 0 and below 2000.
                rowsWhenClicked = int(shown().size());
                anyEnabledWhenClicked = false;
                for (const QString& command : commands)
                    anyEnabledWhenClicked |= window->control<FlatButton>(command)->isEnabled();
                // The selection and the three queued answers give each click a visible effect if
                // it ran. Add would take long.m3u, clear would drop row 0, open would load
                // other.m3u and save would create saved.m3u.
                list->setCurrentIndex(list->model()->index(0, 0));
                window->chooser->answer(dir->filePath("long.m3u"));
                window->chooser->answer(dir->filePath("other.m3u"));
                window->chooser->answer(dir->filePath("saved.m3u"));
                for (const QString& command : commands)
                    click(command);
            });
        });
        window->chooser->answer(path);
        click("FlatBttn9");
        QVERIFY2(rowsWhenClicked > 0 && rowsWhenClicked < entries.size(),
                 "the clicks did not arrive during the read");
        QVERIFY(!anyEnabledWhenClicked);
        QCOMPARE(shown(), entries);
        // Only the outer open's dialog was shown, so none of the disabled buttons opened one.
        QCOMPARE(window->chooser->calls.size(), 1);
        // Only the two prepared files exist, so the save clicked mid-read wrote nothing.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), (QStringList{"long.m3u", "other.m3u"}));
        QVERIFY(window->messages->shown.isEmpty());
        for (const QString& command : commands)
            QVERIFY(window->control<FlatButton>(command)->isEnabled());
    }

  private:
    void click(const QString& name) { window->control<FlatButton>(name)->click(); }
    QStringList shown() const { return list->rows().texts(); }

    void makeFifo(const QString& name) {
        // mkfifo is the POSIX call, with owner read and write access. The path is passed in the
        // local file name encoding.
        QVERIFY(mkfifo(QFile::encodeName(dir->filePath(name)).constData(), 0600) == 0);
    }

    // Adds one row per answer through "Add File", each a file made in the
    // test's folder; `cancel` cancels the dialog.
    void addFiles(const QStringList& answers) {
        for (const QString& answer : answers) {
            if (answer == cancel) {
                window->chooser->answer(std::nullopt);
            } else {
                // An empty file is enough: the add only needs an existing regular file, since a
                // missing one is refused.
                writeBytes(dir->filePath(answer), {});
                window->chooser->answer(dir->filePath(answer));
            }
            click("FlatBttn7");
        }
    }

    // A new temporary folder per test. Resetting it in init removes the previous test's files.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TestWindow> window;
    ListView* list = nullptr;
};

// Creates the application and runs every private slot as a test, with each data row in turn.
QTEST_MAIN(PlaylistControllerTest)
#include "PlaylistControllerTest.moc"
