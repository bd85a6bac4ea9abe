/*
 * Sets every FlatButton under the attached window to the shared flat style on attach, and back to
 * the application style on release, which restyles before the pointer is cleared.
 */
#include "gui/app/WindowHelper.h"

#include "gui/app/Controls.h"
#include "gui/app/FlatStyle.h"

void WindowHelper::attachWindow(QWidget& window) {
    window_ = &window;
    setButtonStyle(FlatStyle::instance());
}

void WindowHelper::releaseWindow() {
    setButtonStyle(nullptr);
    window_ = nullptr;
}

// A null style gives the buttons back the application's.
void WindowHelper::setButtonStyle(QStyle* style) {
    if (!window_)
        return;
    for (FlatButton* button : window_->findChildren<FlatButton*>())
        button->setStyle(style);
}
