// Opening and saving a 100,000-entry playlist through the Play panel of the
// real window, each next to its floor in the same run: reading the same file
// line by line and appending the lines to the same list, and
// writing the same bytes with one plain buffered write. Saving is also shown
// next to the same bytes put through QSaveFile (temporary file, sync to disk,
// rename), the cost of the atomic replacement alone. Also prints the heap that
// an opened list holds per entry at several sizes, which stays flat when
// memory grows linearly.
#include "core/text/ListFile.h"
#include "gui/app/Controls.h"
#include "gui/app/Navigation.h"
#include "support/TestFiles.h"
#include "support/TestWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <stdexcept>

namespace {
// Size of the timed playlist; the memory pass also opens a quarter and a half of it.
constexpr int Entries = 100000;
// Each timing kept is the minimum over this many rounds.
constexpr int Runs = 5;

// Builds `count` distinct paths: artist and album numbers cycle with periods 613 and 1721, and the
// zero-padded index makes each name unique, e.g. i = 700 gives Artist 87/Album 700/000700 - Title
// 000700.mp3.
QStringList makeEntries(int count) {
    QStringList entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i)
        entries.append(QStringLiteral("/home/listener/Music/Artist %1/Album %2/%3 - Title %3.mp3")
                           .arg(i % 613)
                           .arg(i % 1721)
                           .arg(i, 6, 10, QLatin1Char('0')));
    return entries;
}

// Bytes the glibc allocator has handed out: blocks in use from the heap plus blocks mapped on
// their own with mmap.
size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Wall time of one call to `work` in milliseconds, from QElapsedTimer's nanosecond count.
template <class Work> double milliseconds(Work&& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

void require(bool condition, const char* what) {
    if (!condition)
        throw std::runtime_error(what);
}

class Bench {
  public:
    // Selects the Play panel by clicking each navigation row that belongs to it, and only then
    // looks up ListView1; processing events lets the window settle before any timing.
    Bench() {
        Form1& window = testWindow_.build();
        window.show();
        for (const NavigationRow& row : navigationTable)
            if (row.panel == std::string_view("Play"))
                window.itemClick(QString::fromUtf16(row.caption));
        list_ = testWindow_.control<ListView>(QStringLiteral("ListView1"));
        QApplication::processEvents();
    }

    // Empties the list through its rows rather than a button, so each timed step starts from zero
    // rows.
    void clearList() {
        list_->rows().clear();
        QApplication::processEvents();
    }

    // The chooser is given `path` before the click, so the button gets that file without a dialog;
    // processing events keeps the queued work inside the timed call.
    void click(const char* button, const QString& path) {
        testWindow_.chooser->answer(path);
        testWindow_.control<FlatButton>(QString::fromLatin1(button))->click();
        QApplication::processEvents();
    }

    // Floor for opening: reads the file line by line and appends all lines to the list at once,
    // dropping only the two-byte line ends.
    void appendLines(const QString& path) {
        QFile file(path);
        require(file.open(QIODevice::ReadOnly), "cannot read the playlist");
        ListFile::Lines rows;
        while (!file.atEnd())
            rows.append(file.readLine().chopped(2)); // each line ends in CR LF
        list_->rows().append(rows);
        QApplication::processEvents();
    }

    int rowCount() const { return int(list_->rows().lines().size()); }
    // True while the test window has shown no message; a message during open or save fails the
    // checks.
    bool quiet() const { return testWindow_.messages->shown.isEmpty(); }

  private:
    TestWindow testWindow_;
    ListView* list_ = nullptr;
};

// Cost of atomic replacement alone: QSaveFile writes a temporary file and commit() puts it in
// place of `path`; any failed step throws.
void writeAtomic(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void measureSpeed(Bench& bench, const QTemporaryDir& dir) {
    const QStringList entries = makeEntries(Entries);
    const QString playlist = dir.filePath(QStringLiteral("bench.m3u"));
    ListFile::write(playlist, ListFile::encodeLines(entries));
    const QString saved = dir.filePath(QStringLiteral("saved.m3u"));
    const QString plainPath = dir.filePath(QStringLiteral("plain.m3u"));
    const QString atomicPath = dir.filePath(QStringLiteral("atomic.m3u"));

    // Minimums start at 1e300, so the first round's times always replace them.
    double open = 1e300, lines = 1e300, save = 1e300, plain = 1e300, atomic = 1e300;
    for (int run = 0; run < Runs; ++run) {
        bench.clearList();
        lines = std::min(lines, milliseconds([&] { bench.appendLines(playlist); }));
        require(bench.rowCount() == Entries, "reading lines lost rows");
        bench.clearList();
        // The list was cleared just before, so a correct open leaves exactly Entries rows.
        open = std::min(open, milliseconds([&] { bench.click("FlatBttn9", playlist); }));
        require(bench.rowCount() == Entries && bench.quiet(), "opening lost rows");
        save = std::min(save, milliseconds([&] { bench.click("FlatBttn8", saved); }));
        const QByteArray bytes = readBytes(saved);
        // Save must reproduce the opened file byte for byte, and the two raw writes below use
        // those same bytes.
        require(bytes == readBytes(playlist) && bench.quiet(), "saving changed the playlist");
        plain = std::min(plain, milliseconds([&] { writeBytes(plainPath, bytes); }));
        atomic = std::min(atomic, milliseconds([&] { writeAtomic(atomicPath, bytes); }));
    }
    std::printf("playlist: %d entries, best of %d runs\n", Entries, Runs);
    std::printf("  open  %8.1f ms   floor, lines read into the list %8.1f ms   ratio %.2f "
                "(goal <= 2)\n",
                open, lines, open / lines);
    std::printf("  save  %8.1f ms   floor, one buffered write  %8.1f ms   ratio %.2f\n", save,
                plain, save / plain);
    std::printf(
        "        %8s      same bytes through QSaveFile %6.1f ms   ratio %.2f (goal <= 1.5)\n", "",
        atomic, save / atomic);
}

// For a quarter, half and all of Entries: writes a new playlist, empties the list, opens the file
// and prints heap growth per entry, e.g. 25,000 entries adding 5,000,000 bytes prints 200 B/entry.
void measureMemory(Bench& bench, const QTemporaryDir& dir) {
    std::printf("  heap held by the opened list:");
    for (const int count : {Entries / 4, Entries / 2, Entries}) {
        const QString playlist = dir.filePath(QStringLiteral("memory-%1.m3u").arg(count));
        ListFile::write(playlist, ListFile::encodeLines(makeEntries(count)));
        bench.clearList();
        malloc_trim(0);
        const size_t before = heapInUse();
        bench.click("FlatBttn9", playlist);
        require(bench.rowCount() == count, "opening lost rows");
        std::printf("  %d entries %.0f B/entry", count, double(heapInUse() - before) / count);
    }
    std::printf("\n");
}
} // namespace

// Usage: playlist-bench [folder for the files, default the temporary folder]
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    // QTemporaryDir replaces XXXXXX with a unique suffix and removes the folder and its files when
    // `dir` goes out of scope.
    QTemporaryDir dir(folder + QStringLiteral("/playlist-bench-XXXXXX"));
    // Any failed requirement or write throws; it is reported on stderr and the exit status is 1.
    try {
        require(dir.isValid(), "cannot create the bench folder");
        Bench bench;
        measureSpeed(bench, dir);
        measureMemory(bench, dir);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "playlist-bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
