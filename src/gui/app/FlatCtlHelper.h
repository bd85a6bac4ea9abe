#pragma once

#include <QPointer>
#include <QWidget>

// Gives one text, combo or list box a flat look for as long as it lives.
class FlatCtlHelper {
  public:
    void attachControl(QWidget& control);
    QWidget* control() const { return control_; }

  private:
    QPointer<QWidget> control_;
};
