#include "gui/app/WindowHelper.h"

namespace {
const char* const flatLook = R"(
*[flat="true"] { border: 1px solid rgb(128,128,128); background: white; }
*[flat="true"]:disabled { background: rgb(224,224,224); }
*[flat="true"]:read-only { background: rgb(236,236,236); }
*[flat="true"]:focus { border: 1px solid rgb(0,0,160); }
QComboBox[flat="true"] { padding-left: 2px; }
FlatButton { border: 1px solid rgb(128,128,128); background: rgb(212,212,212); padding: 2px; }
FlatButton:hover { background: rgb(232,232,232); border-color: rgb(0,0,160); }
FlatButton:pressed { background: rgb(176,176,176); }
FlatButton:disabled { color: rgb(128,128,128); }
)";
}

void WindowHelper::attachWindow(QWidget& window) {
    window_ = &window;
    window.setStyleSheet(QString::fromLatin1(flatLook));
}

void WindowHelper::releaseWindow() {
    if (window_)
        window_->setStyleSheet({});
    window_ = nullptr;
}
