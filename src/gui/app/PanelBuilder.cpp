/*
 * Creates each kind of control as a child of the builder's widget and returns it typed, so callers
 * can finish its setup. Every factory goes through place, which sets the object name and fixed
 * pixel geometry. The name is what window code later finds the control by. A label passed as buddy
 * is linked to the new box when it is not null.
 */
#include "gui/app/PanelBuilder.h"

#include "gui/app/Artwork.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>

// Shared by every factory: it sets the name and rectangle and hands back the same pointer, so a
// call can be chained straight into further setup.
template <class T> T* PanelBuilder::place(T* control, const QString& name, const QRect& rect) {
    control->setObjectName(name);
    control->setGeometry(rect);
    return control;
}

QLabel* PanelBuilder::panelIcon(const QString& name) {
    // The icon is always 33 x 33 at (8, 8), but its picture comes from the panel's object name,
    // not from `name`, so the panel must be named before this call.
    auto* icon = place(new QLabel(panel_), name, QRect(8, 8, 33, 33));
    icon->setPixmap(Artwork::panelIcon(panel_->objectName()));
    return icon;
}

QLabel* PanelBuilder::label(const QString& name, const QString& text, const QRect& rect) {
    auto* label = place(new QLabel(text, panel_), name, rect);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text makes characters such as < or & in a caption show as typed instead of being read
    // as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* PanelBuilder::textBox(const QString& name, const QRect& rect, QLabel* buddy) {
    auto* box = place(new QLineEdit(panel_), name, rect);
    if (buddy)
        buddy->setBuddy(box);
    return box;
}

QComboBox* PanelBuilder::comboBox(const QString& name, const QStringList& items, const QRect& rect,
                                  QLabel* buddy) {
    auto* box = place(new QComboBox(panel_), name, rect);
    // Editable with NoInsert, so typed text is kept in the edit field and never added to the list.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    // Index -1 and empty edit text make the box start blank instead of showing its first item.
    box->setCurrentIndex(-1);
    box->setEditText({});
    box->setMaxVisibleItems(12);
    if (buddy)
        buddy->setBuddy(box);
    return box;
}

QListWidget* PanelBuilder::listBox(const QString& name, const QRect& rect, QLabel* buddy) {
    auto* list = place(new QListWidget(panel_), name, rect);
    if (buddy)
        buddy->setBuddy(list);
    return list;
}

ListView* PanelBuilder::listView(const QString& name, const QString& header, const QRect& rect) {
    return place(new ListView(header, panel_), name, rect);
}

QTreeWidget* PanelBuilder::treeView(const QString& name, const QRect& rect) {
    auto* tree = place(new QTreeWidget(panel_), name, rect);
    // A single column with its header hidden, so the tree reads as a plain outline.
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    return tree;
}

FlatButton* PanelBuilder::button(const QString& name, const QString& caption, const QRect& rect) {
    return place(new FlatButton(caption, panel_), name, rect);
}

FlatButton* PanelBuilder::pictureButton(const QString& name, const QPoint& at,
                                        const QString& chooses) {
    // The caption is empty and only the 16 x 16 folder icon shows, so the accessible name and
    // tooltip are what tell the button's purpose.
    auto* button = place(new FlatButton({}, panel_), name, QRect(at, QSize(22, 19)));
    button->setIcon(QIcon(Artwork::folder()));
    button->setIconSize(QSize(16, 16));
    button->setAccessibleName(chooses);
    button->setToolTip(chooses);
    return button;
}

FloatProgressBar* PanelBuilder::progressBar(const QString& name, const QRect& rect) {
    return place(new FloatProgressBar(panel_), name, rect);
}

QCheckBox* PanelBuilder::checkBox(const QString& name, const QString& text, const QRect& rect) {
    return place(new QCheckBox(text, panel_), name, rect);
}

QRadioButton* PanelBuilder::optionButton(const QString& name, const QString& text,
                                         const QRect& rect) {
    return place(new QRadioButton(text, panel_), name, rect);
}

QGroupBox* PanelBuilder::frame(const QString& name, const QString& title, const QRect& rect) {
    return place(new QGroupBox(title, panel_), name, rect);
}
