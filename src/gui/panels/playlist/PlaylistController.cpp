#include "gui/panels/playlist/PlaylistController.h"

#include "core/RegularFile.h"
#include "core/text/ListFile.h"
#include "gui/app/Controls.h"
#include "gui/app/Steps.h"
#include "gui/panels/ListViewFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <utility>

PlaylistController::PlaylistController(PanelContext& context)
    : context_(context), list_(context.control<ListView>(QStringLiteral("ListView1"))) {
    const std::pair<const char*, void (PlaylistController::*)()> handlers[] = {
        {"FlatBttn7", &PlaylistController::addFile},
        {"FlatBttn4", &PlaylistController::clearFile},
        {"FlatBttn9", &PlaylistController::open},
        {"FlatBttn8", &PlaylistController::save},
    };
    for (const auto& [name, handler] : handlers) {
        auto* button = context.control<FlatButton>(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, handler);
        commands_.append(button);
    }
}

// Only a file that can be played goes in: a pipe or a device in a playlist
// would block the player that reads it.
void PlaylistController::addFile() {
    const auto path = context_.dialogs[QStringLiteral("e")].show();
    if (!path)
        return;
    reportingFailure(context_.messages, [&] {
        requireRegularFile(*path);
        list_->rows().append({*path});
    });
}

void PlaylistController::clearFile() {
    if (const int row = list_->selectedRow(); row >= 0)
        list_->rows().removeRows(row, 1);
}

void PlaylistController::save() {
    const auto path = context_.dialogs[QStringLiteral("f")].show();
    if (!path)
        return;
    context_.state.PlaylistSavePath = *path;
    saveListRows(*list_, *path, context_.messages);
}

void PlaylistController::open() {
    const auto path = context_.dialogs[QStringLiteral("v")].show();
    if (!path)
        return;
    context_.state.PlaylistOpenPath = *path;
    loadListBox(*path);
}

void PlaylistController::loadListBox(const QString& path) {
    list_->rows().clear();
    setCommandsEnabled(false);
    const auto enableCommands = qScopeGuard([this] { setCommandsEnabled(true); });
    // A read that fails midway drops its rows too, so the list is never taken
    // for the whole playlist and saved over it.
    if (!reportingFailure(context_.messages, [&] { appendFields(path); }))
        list_->rows().clear();
}

// Rows go to the list, and pending events are processed, after the first field
// and then every `eventInterval`: once per field would lay out and repaint the
// list for each row, making a long read about a thousand times slower, and
// this keeps the window as responsive to the eye.
void PlaylistController::appendFields(const QString& path) {
    ListFile::FieldReader reader(path);
    ListFile::Lines fields;
    QElapsedTimer sinceEvents;
    while (const std::optional<QByteArray> field = reader.next()) {
        fields.append(*field);
        if (!sinceEvents.isValid() || sinceEvents.hasExpired(eventInterval.count())) {
            list_->rows().append(std::exchange(fields, {}));
            QCoreApplication::processEvents();
            sinceEvents.start();
        }
    }
    list_->rows().append(fields);
}

void PlaylistController::setCommandsEnabled(bool enabled) {
    for (QPushButton* command : commands_)
        command->setEnabled(enabled);
}
