/*
 * Builds and searches tree controls by string keys stored on each item, placing every new item
 * relative to one already added. It also delivers clicks to handlers once the tree has finished
 * handling them.
 */
#include "gui/panels/internet/TreeNodes.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <stdexcept>

namespace TreeNodes {

namespace {
// The key is stored under this role in column 0, beside the caption text.
constexpr int KeyRole = Qt::UserRole;

} // namespace

QTreeWidgetItem* add(QTreeWidget& tree, const QString& relativeKey, Relationship relationship,
                     const QString& key, const QString& caption) {
    auto* node = new QTreeWidgetItem(QStringList{caption});
    node->setData(0, KeyRole, key);
    // For Last the relative is looked up but never used.
    QTreeWidgetItem* relative = relativeKey.isEmpty() ? nullptr : find(tree, relativeKey);
    // Child and Next need an existing relative; the node, not yet owned by the tree, is deleted
    // before the throw so it does not leak.
    if (relationship != Relationship::Last && !relative) {
        delete node;
        throw std::logic_error("no tree node keyed " + relativeKey.toStdString());
    }
    switch (relationship) {
    case Relationship::Last:
        tree.addTopLevelItem(node);
        break;
    case Relationship::Child:
        relative->addChild(node);
        break;
    case Relationship::Next:
        // Next inserts at the relative's index plus one among its siblings, under its parent or at
        // the top level.
        if (QTreeWidgetItem* parent = relative->parent())
            parent->insertChild(parent->indexOfChild(relative) + 1, node);
        else
            tree.insertTopLevelItem(tree.indexOfTopLevelItem(relative) + 1, node);
        break;
    }
    return node;
}

QTreeWidgetItem* find(const QTreeWidget& tree, const QString& key) {
    // Walks every item in pre-order, collapsed branches included, and returns the first key match;
    // the const_cast is needed because the iterator takes a non-const tree.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it)
        if (keyOf(**it) == key)
            return *it;
    return nullptr;
}

QString keyOf(const QTreeWidgetItem& node) {
    return node.data(0, KeyRole).toString();
}

QString selectedKey(const QTreeWidget& tree) {
    const QList<QTreeWidgetItem*> selected = tree.selectedItems();
    // When several items are selected, only the first counts.
    return selected.isEmpty() ? QString() : keyOf(*selected.first());
}

// Queued, so that the handler runs once the tree has finished with the
// click, outside its mouse handling: it may show a modal dialog.
void onClick(QTreeWidget& tree, QObject* context, std::function<void()> handler) {
    QObject::connect(
        &tree, &QTreeWidget::itemClicked, context, [handler = std::move(handler)] { handler(); },
        Qt::QueuedConnection);
}

} // namespace TreeNodes
