#pragma once

#include "gui/app/Controls.h"

#include <QRect>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTreeWidget;

// Places named controls on one panel at their pixel rectangles, each with the
// look of its kind. A label given as `buddy` names its box for screen readers.
class PanelBuilder {
  public:
    explicit PanelBuilder(QWidget* panel) : panel_(panel) {}

    QLabel* panelIcon(const QString& name);
    QLabel* label(const QString& name, const QString& text, const QRect& rect);
    QLineEdit* textBox(const QString& name, const QRect& rect, QLabel* buddy = nullptr);
    QComboBox* comboBox(const QString& name, const QStringList& items, const QRect& rect,
                        QLabel* buddy);
    QListWidget* listBox(const QString& name, const QRect& rect, QLabel* buddy = nullptr);
    // A one-column list view; an empty header caption hides the header.
    ListView* listView(const QString& name, const QString& header, const QRect& rect);
    QTreeWidget* treeView(const QString& name, const QRect& rect);
    FlatButton* button(const QString& name, const QString& caption, const QRect& rect);
    // A 22 x 19 button showing the folder picture, right of the box it fills.
    FlatButton* pictureButton(const QString& name, const QPoint& at, const QString& chooses);
    FloatProgressBar* progressBar(const QString& name, const QRect& rect);
    QCheckBox* checkBox(const QString& name, const QString& text, const QRect& rect);
    QRadioButton* optionButton(const QString& name, const QString& text, const QRect& rect);
    QGroupBox* frame(const QString& name, const QString& title, const QRect& rect);

    // Subsequent controls go into `container` (a frame) instead of the panel.
    PanelBuilder inside(QWidget* container) const { return PanelBuilder(container); }

  private:
    template <class T> T* place(T* control, const QString& name, const QRect& rect);
    QWidget* panel_;
};
