/*
 * A left-hand navigation bar: a bold header label above a frameless list, coloured through its own
 * palette. addGroup shows the header once with its caption, and addItem, allowed only after that,
 * appends a row showing the trimmed caption and an icon from the images set earlier. A mouse
 * click, or Return, Enter or Space on the current row, emits itemClick with the exact untrimmed
 * caption kept under CaptionRole.
 */
#include "gui/app/Navigation.h"

#include "gui/app/FlatStyle.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace {
constexpr int HeaderHeight = 19;
constexpr int CaptionRole = Qt::UserRole;
constexpr int ItemHeight = 22;

// The exact caption, trailing blanks included; the item shows it trimmed.
QString captionOf(const QListWidgetItem* item) {
    return item->data(CaptionRole).toString();
}
} // namespace

NavigationBar::NavigationBar(QWidget* parent)
    : QWidget(parent), header_(new QLabel(this)), items_(new QListWidget(this)) {
    setObjectName(QStringLiteral("GTGroupList1"));
    setAutoFillBackground(true);
    QPalette bar = palette();
    bar.setColor(QPalette::Window, QColor(128, 128, 128));
    bar.setColor(QPalette::Base, QColor(128, 128, 128));
    bar.setColor(QPalette::Text, Qt::white);
    bar.setColor(QPalette::Highlight, QColor(64, 64, 96));
    bar.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(bar);
    QPalette header = bar;
    header.setColor(QPalette::Window, QColor(96, 96, 96));
    header.setColor(QPalette::WindowText, Qt::white);
    header_->setPalette(header);
    header_->setAutoFillBackground(true);
    header_->setIndent(4);
    QFont bold; // only the weight: family and size come from the window
    bold.setBold(true);
    header_->setFont(bold);
    items_->setFrameShape(QFrame::NoFrame);
    // The hover shade comes from FlatStyle's item-view painting.
    items_->setStyle(FlatStyle::instance()); // the hover shade

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_->setFixedHeight(HeaderHeight);
    // The header stays hidden until addGroup, and its visibility serves as the record that a group
    // exists.
    header_->hide();
    layout->addWidget(header_);
    layout->addWidget(items_);

    items_->setIconSize(QSize(20, 20));
    items_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    items_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    items_->setAccessibleName(QStringLiteral("Navigation"));
    items_->installEventFilter(this);
    connect(items_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit itemClick(captionOf(item)); });
}

void NavigationBar::setImages(const QList<QPixmap>& images) {
    images_ = images;
}

// The two number parameters are ignored.
bool NavigationBar::addGroup(const QString& caption, int, int) {
    // isVisibleTo ignores whether the bar itself is shown yet, so the check works during
    // construction.
    if (header_->isVisibleTo(this))
        return false;
    header_->setText(caption);
    header_->show();
    return true;
}

void NavigationBar::addItem(const QString& caption, short image, short) {
    if (!header_->isVisibleTo(this))
        throw std::logic_error("navigation item added before its group");
    auto* item = new QListWidgetItem(caption.trimmed(), items_);
    item->setData(CaptionRole, caption);
    item->setSizeHint(QSize(0, ItemHeight));
    // Image numbers are 1-based, so image 3 uses images_[2]. Zero or a number past the list leaves
    // the row without an icon.
    if (image >= 1 && image <= images_.size())
        item->setIcon(QIcon(images_.at(image - 1)));
}

QString NavigationBar::groupCaption() const {
    return header_->text();
}

QStringList NavigationBar::itemCaptions() const {
    QStringList captions;
    // Captions are returned in row order, untrimmed.
    for (int row = 0; row < items_->count(); ++row)
        captions << captionOf(items_->item(row));
    return captions;
}

// The keyboard picks an item as a click does.
bool NavigationBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == items_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            items_->currentItem()) {
            emit itemClick(captionOf(items_->currentItem()));
            // Returning true consumes the key so the list does not act on it too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
