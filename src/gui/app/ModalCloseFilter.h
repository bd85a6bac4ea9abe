#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>

class QWidget;

// The window manager's close request for the main window (its close box, the
// end of the session) ends the program even while a message box or a file
// dialog waits for an answer: Qt drops such a request for a window that a
// modal dialog blocks, and the program would stay, running work and all.
// Does nothing outside X11.
class ModalCloseFilter : public QAbstractNativeEventFilter {
  public:
    explicit ModalCloseFilter(const QWidget& window);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    const QWidget& window_;
    std::uint32_t protocols_ = 0;
    std::uint32_t deleteWindow_ = 0;
};
