#pragma once

// The control kinds of the window, as Qt widgets:
//   label        QLabel (transparent, word-wrapped)
//   text box     QLineEdit            combo box    QComboBox (editable)
//   list box     QListWidget          list view    QTreeWidget, one column
//   tree view    QTreeWidget          frame        QGroupBox
//   flat button  FlatButton           picture button  FlatButton with the folder picture
//   check box    QCheckBox            option button   QRadioButton
//   panel icon, title icon  QLabel showing a pixmap
//   progress bar FloatProgressBar     panel        PictureBox

#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

// A container that shows its picture unscaled from its top-left corner.
class PictureBox : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap picture_;
};

// A push button drawn flat, raising clicked() like any button.
class FlatButton : public QPushButton {
    Q_OBJECT
  public:
    explicit FlatButton(const QString& caption, QWidget* parent = nullptr);
};

// A 0..100 progress bar whose value is kept as a float and shown as an int.
class FloatProgressBar : public QProgressBar {
    Q_OBJECT
  public:
    explicit FloatProgressBar(QWidget* parent = nullptr);
    void setFloatValue(float value);
    float floatValue() const { return value_; }

  private:
    float value_ = 0;
};
