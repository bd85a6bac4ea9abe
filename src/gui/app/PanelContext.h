#pragma once

#include "gui/app/FileDialog.h"
#include "gui/app/MessageService.h"
#include "gui/app/WindowState.h"

#include <QString>
#include <QWidget>
#include <stdexcept>

// What a panel controller gets from the main window: the window (its caption
// and every named control), the file dialogs, the message service and the
// window-level variables. Controllers keep references; the window outlives them.
struct PanelContext {
    QWidget& window;
    FileDialogs& dialogs;
    MessageService& messages;
    WindowState& state;

    // The control named `name` anywhere in the window; a missing one is a
    // programming error.
    template <class T> T* control(const QString& name) const {
        T* found = window.findChild<T*>(name);
        if (!found)
            throw std::logic_error("no control named " + name.toStdString());
        return found;
    }
};
