#pragma once

#include <QString>

// The few variables that belong to the window rather than to one panel.
struct WindowState {
    short SingleGenre = 0;       // last genre number found for the single editor
    QString MultiGenre;          // the same for Multiple MP3s, as decimal text
    QString ExportPath;          // last tag-export file chosen
    QString PlaylistSavePath;    // last playlist save path
    QString PlaylistOpenPath;    // last playlist open path
    bool RipFinished = true;     // false while a CD track read runs
    QString PendingWriteMessage; // shown when a CD write fails
};
