#pragma once

#include <QPointer>
#include <QWidget>

// Lends the main window's flat buttons their flat look while the window is
// attached.
class WindowHelper {
  public:
    void attachWindow(QWidget& window);
    void releaseWindow();
    QWidget* window() const { return window_; }

  private:
    void setButtonStyle(QStyle* style);

    QPointer<QWidget> window_;
};
