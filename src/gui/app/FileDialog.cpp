/*
 * Wraps Qt's file dialogs behind a chooser interface and keeps a set of named dialog instances.
 * QtFileChooser converts a "description|pattern" filter into Qt's "description (pattern)" form and
 * opens an open or save dialog over the active window. FileDialog passes its kind and filter to
 * the chooser and records each answer that is not a cancel, so the next show() starts from it.
 * FileDialogs builds one FileDialog per table row, all sharing one chooser, and looks them up by
 * name.
 */
#include "gui/app/FileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <stdexcept>

std::optional<QString> QtFileChooser::choose(FileDialogKind kind, const QString& filter,
                                             const QString& start) {
    QWidget* parent = QApplication::activeWindow();
    // The save dialog returns an existing file without asking whether to replace it.
    const QString path =
        kind == FileDialogKind::Open
            ? QFileDialog::getOpenFileName(parent, {}, start, nameFilter(filter))
            : QFileDialog::getSaveFileName(parent, {}, start, nameFilter(filter), nullptr,
                                           QFileDialog::DontConfirmOverwrite);
    // Qt returns an empty string on cancel, so an empty path never counts as a choice.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

QString QtFileChooser::nameFilter(const QString& filter) {
    // Only the first bar splits. For "WAV Files |*.wav" the result is "WAV Files  (*.wav)", with
    // the trailing blank kept. Text with no bar is returned unchanged.
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0)
        return filter;
    return QStringLiteral("%1 (%2)").arg(filter.left(bar), filter.mid(bar + 1));
}

FileDialog::FileDialog(FileChooser& chooser, FileDialogKind kind, QString filter)
    : chooser_(chooser), kind_(kind), filter_(std::move(filter)) {}

std::optional<QString> FileDialog::show() {
    return show(fileName_);
}

std::optional<QString> FileDialog::show(const QString& start) {
    const std::optional<QString> chosen = chooser_.choose(kind_, filter_, start);
    // A cancel leaves the remembered name as it was.
    if (chosen)
        fileName_ = *chosen;
    return chosen;
}

namespace {
struct DialogSpec {
    const char* name;
    FileDialogKind kind;
    const char* filter;
};

constexpr DialogSpec dialogTable[] = {
    {"c", FileDialogKind::Open, "MP3 Files|*.mp3"},
    {"m", FileDialogKind::Open, "MP3 Files |*mp3"},
    {"d", FileDialogKind::Open, "MP3 Files|*.mp3"},
    {"q", FileDialogKind::Save, "Text File |*.txt"},
    {"e", FileDialogKind::Open, "MP3 File |*.mp3"},
    {"f", FileDialogKind::Save, "MP3 Playlists |*.m3u"},
    {"v", FileDialogKind::Open, "MP3 Playlists |*.m3u"},
    {"DM", FileDialogKind::Open, "MP3 Files |*.mp3"},
    {"DW", FileDialogKind::Save, "WAV Files |*.wav"},
    {"wav", FileDialogKind::Open, "WAV Files |*.wav"},
    {"mp31", FileDialogKind::Save, "MP3 Files |*.mp3"},
    {"ripdir", FileDialogKind::Save, "WAV Files |*.wav"},
    {"CDR", FileDialogKind::Open, "WAV Files |*.wav"},
    {"dldir", FileDialogKind::Save, "MP3 Files |*.mp3"},
};
} // namespace

FileDialogs::FileDialogs(FileChooser& chooser) {
    for (const DialogSpec& spec : dialogTable)
        dialogs_.insert(
            QString::fromLatin1(spec.name),
            std::make_shared<FileDialog>(chooser, spec.kind, QString::fromLatin1(spec.filter)));
}

FileDialog& FileDialogs::operator[](const QString& name) {
    const auto it = dialogs_.find(name);
    if (it == dialogs_.end())
        throw std::out_of_range("unknown file dialog " + name.toStdString());
    // The iterator holds a shared_ptr, so it is dereferenced twice. The reference stays valid
    // while this FileDialogs lives.
    return **it;
}

QStringList FileDialogs::names() const {
    return dialogs_.keys();
}
