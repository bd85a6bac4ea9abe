/*
 * Implements the window's custom controls. ListRows is a one-column Qt model over ListFile::Lines
 * that turns a line back into text only when it is asked for, and ListView shows its own ListRows.
 * The other controls only set up widget state or paint a pixmap.
 */
#include "gui/app/Controls.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <utility>

void PictureBox::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}

FlatButton::FlatButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setFlat(true);
    // StrongFocus lets the flat button take focus both by tab and by click.
    setFocusPolicy(Qt::StrongFocus);
}

FloatProgressBar::FloatProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

void FloatProgressBar::setFloatValue(float value) {
    value_ = value;
    // The float is kept as given; the bar shows it truncated and clamped to 0..100, so 42.9 shows
    // 42 and 130 shows 100.
    setValue(qBound(minimum(), static_cast<int>(value), maximum()));
}

ListRows::ListRows(QString header, QObject* parent)
    : QAbstractListModel(parent), header_(std::move(header)) {}

QStringList ListRows::texts() const {
    QStringList texts;
    texts.reserve(lines_.size());
    for (qsizetype row = 0; row < lines_.size(); ++row)
        texts.append(QString::fromUtf8(lines_.at(row)));
    return texts;
}

void ListRows::append(const QStringList& texts) {
    append(ListFile::encodeLines(texts));
}

void ListRows::append(const ListFile::Lines& lines) {
    if (lines.isEmpty())
        return;
    // The new rows run from the old end to the last added row, e.g. 3 lines onto 5 give rows 5 to
    // 7; the empty case returned above because that range would be invalid.
    beginInsertRows({}, int(lines_.size()), int(lines_.size() + lines.size() - 1));
    lines_.append(lines);
    endInsertRows();
}

void ListRows::clear() {
    beginResetModel();
    lines_.clear();
    endResetModel();
}

int ListRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant ListRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return QString::fromUtf8(lines_.at(index.row()));
}

QVariant ListRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section != 0 || orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return header_;
}

bool ListRows::removeRows(int row, int count, const QModelIndex& parent) {
    // Requests under a parent or outside the rows are refused without touching the lines.
    if (parent.isValid() || row < 0 || count < 1 || row + count > lines_.size())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    lines_.remove(row, count);
    endRemoveRows();
    return true;
}

ListView::ListView(const QString& header, QWidget* parent) : QTreeView(parent), rows_(header) {
    // rows_ is a member, so the view's model lives as long as the view itself.
    setModel(&rows_);
    setHeaderHidden(header.isEmpty());
    setRootIsDecorated(false);
    setUniformRowHeights(true);
}

int ListView::selectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}
