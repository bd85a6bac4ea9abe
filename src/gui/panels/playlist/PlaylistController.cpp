#include "gui/panels/playlist/PlaylistController.h"

#include "core/text/ListFile.h"
#include "gui/app/Controls.h"
#include "gui/app/Steps.h"
#include "gui/panels/ListViewFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTreeWidget>

PlaylistController::PlaylistController(PanelContext& context)
    : context_(context), list_(context.control<QTreeWidget>(QStringLiteral("ListView1"))) {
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

void PlaylistController::addFile() {
    if (const auto path = context_.dialogs[QStringLiteral("e")].show())
        appendRow(*path);
}

void PlaylistController::clearFile() {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (!selected.isEmpty())
        delete selected.first();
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
    list_->clear();
    if (path.isEmpty())
        return;
    setCommandsEnabled(false);
    const auto enableCommands = qScopeGuard([this] { setCommandsEnabled(true); });
    // A read that fails midway drops its rows too, so the list is never taken
    // for the whole playlist and saved over it.
    if (!reportingFailure(context_.messages, [&] { appendFields(path); }))
        list_->clear();
}

// Processing events after every field would lay out and repaint the list for
// each row (milliseconds on a long list), making a long read about a thousand
// times slower; every `eventInterval` keeps the window as responsive to the eye.
void PlaylistController::appendFields(const QString& path) {
    ListFile::FieldReader reader(path);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    while (const std::optional<QString> field = reader.next()) {
        if (sinceEvents.hasExpired(eventInterval.count())) {
            QCoreApplication::processEvents();
            sinceEvents.start();
        }
        appendRow(*field);
    }
}

void PlaylistController::appendRow(const QString& text) {
    new QTreeWidgetItem(list_, QStringList{text});
}

void PlaylistController::setCommandsEnabled(bool enabled) {
    for (QPushButton* command : commands_)
        command->setEnabled(enabled);
}
