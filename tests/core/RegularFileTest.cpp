/*
 * Tests two file checks against real files of each kind. requireRegularFile returns for a regular
 * file and throws ComponentError for anything else. FileStatus::of reports a path's kind and size,
 * and whether the path itself is a symbolic link. Pipes are made with mkfifo, and /dev/null serves
 * as the device.
 */
#include "core/RegularFile.h"

#include "core/ComponentError.h"

#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

class RegularFileTest : public QObject {
    Q_OBJECT
  private slots:
    void onlyRegularFilesAreRead() {
        QTemporaryDir dir;
        const QString file = dir.filePath("a.mp3");
        const QString fifo = dir.filePath("pipe.mp3");
        // Opening for writing creates an empty regular file.
        QFile(file).open(QIODevice::WriteOnly);
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        requireRegularFile(file);
        const struct {
            QString path;
            const char* reason;
        } refused[] = {
            {fifo, "named pipe"},    {dir.path(), "folder"},
            {"/dev/null", "device"}, {dir.filePath("missing.mp3"), "no such file"},
            {QString(), "No file"},
        };
        // Each refusal must name both the kind found and the path given.
        for (const auto& [path, reason] : refused) {
            try {
                requireRegularFile(path);
                // Reaching this line means no exception was thrown.
                QFAIL(qPrintable("accepted " + path));
            } catch (const ComponentError& error) {
                QVERIFY2(error.reason().contains(QLatin1String(reason)),
                         qPrintable(error.reason()));
                QVERIFY2(error.reason().contains(path), qPrintable(error.reason()));
            }
        }
    }

    // One look names the kind through a link, and tells a link from its target.
    void statusTellsKindSizeAndLink() {
        QTemporaryDir dir;
        const QString file = dir.filePath("a.mp3");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write("12345") == 5);
        out.close();
        const QString fifo = dir.filePath("pipe");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QFile::link(file, dir.filePath("link.mp3")));
        QVERIFY(QFile::link(dir.filePath("gone"), dir.filePath("dangling.mp3")));
        using Kind = FileStatus::Kind;
        const struct {
            QString path;
            Kind kind;
            qint64 size;
            bool link;
        } cases[] = {
            {file, Kind::Regular, 5, false},
            {dir.filePath("link.mp3"), Kind::Regular, 5, true},
            {dir.filePath("dangling.mp3"), Kind::Missing, -1, true},
            {dir.filePath("missing.mp3"), Kind::Missing, -1, false},
            {file + "/below", Kind::Missing, -1, false},
            {dir.path(), Kind::Folder, -1, false},
            {fifo, Kind::Pipe, -1, false},
            {"/dev/null", Kind::Device, -1, false},
        };
        // Size is 5 only for the regular file, also when reached through a link, and every other
        // kind gives -1. A dangling link reads as Missing but still counts as a link, and a path
        // below a file is Missing.
        for (const auto& [path, kind, size, link] : cases) {
            const FileStatus status = FileStatus::of(path);
            QVERIFY2(status.kind == kind, qPrintable(path));
            QCOMPARE(status.size, size);
            QCOMPARE(status.link, link);
        }
    }
};

QTEST_MAIN(RegularFileTest)
#include "RegularFileTest.moc"
