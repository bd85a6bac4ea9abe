/*
 * Shows a modal message box with one OK button over the active window. Error maps to Qt's Critical
 * icon, and None maps to no icon.
 */
#include "gui/app/MessageService.h"

#include <QApplication>
#include <QMessageBox>

namespace {
QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void QtMessageService::show(const QString& title, const QString& text, MessageIcon icon) {
    QMessageBox box(qtIcon(icon), title, text, QMessageBox::Ok, QApplication::activeWindow());
    // The title and text are also exposed to screen readers.
    box.setAccessibleName(title);
    box.setAccessibleDescription(text);
    box.exec();
}
