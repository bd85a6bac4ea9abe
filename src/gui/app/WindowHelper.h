#pragma once

#include <QPointer>
#include <QWidget>

// Lends the main window its flat look: one style sheet for the flat boxes and
// buttons, applied while the window is attached.
class WindowHelper {
  public:
    void attachWindow(QWidget& window);
    void releaseWindow();
    QWidget* window() const { return window_; }

  private:
    QPointer<QWidget> window_;
};
