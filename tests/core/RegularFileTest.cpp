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
        for (const auto& [path, reason] : refused) {
            try {
                requireRegularFile(path);
                QFAIL(qPrintable("accepted " + path));
            } catch (const ComponentError& error) {
                QVERIFY2(error.reason().contains(QLatin1String(reason)),
                         qPrintable(error.reason()));
                QVERIFY2(error.reason().contains(path), qPrintable(error.reason()));
            }
        }
    }
};

QTEST_MAIN(RegularFileTest)
#include "RegularFileTest.moc"
