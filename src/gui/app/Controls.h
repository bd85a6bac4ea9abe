#pragma once

// The control kinds of the window, as Qt widgets:
//   label        QLabel (transparent, word-wrapped)
//   text box     QLineEdit            combo box    QComboBox (editable)
//   list box     QListWidget          list view    ListView (one column of text)
//   tree view    QTreeWidget          frame        QGroupBox
//   flat button  FlatButton           picture button  FlatButton with the folder picture
//   check box    QCheckBox            option button   QRadioButton
//   panel icon, title icon  QLabel showing a pixmap
//   progress bar FloatProgressBar     panel        PictureBox

#include "core/text/ListFile.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTreeView>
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

// The rows of a list view, held in the form a list file holds them, so that
// a list of a hundred thousand files fills, and is saved whole, in milliseconds.
class ListRows : public QAbstractListModel {
    Q_OBJECT
  public:
    explicit ListRows(QString header, QObject* parent = nullptr);

    // The rows as the lines of a list file: a list is saved as it is held.
    const ListFile::Lines& lines() const { return lines_; }
    QStringList texts() const;
    void append(const QStringList& texts);
    void append(const ListFile::Lines& lines);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

  private:
    QString header_;
    ListFile::Lines lines_;
};

// A list view: one column of text rows, under a header when it has a caption.
class ListView : public QTreeView {
    Q_OBJECT
  public:
    explicit ListView(const QString& header, QWidget* parent = nullptr);

    ListRows& rows() { return rows_; }
    const ListRows& rows() const { return rows_; }
    // The first selected row, or -1.
    int selectedRow() const;

  private:
    ListRows rows_;
};
