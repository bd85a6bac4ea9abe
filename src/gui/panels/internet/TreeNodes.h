#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// The node collection of a tree control: nodes with a key, unique within the
// tree, and a caption, added relative to another node.
namespace TreeNodes {

enum class Relationship {
    Last,  // appended at the top level (no relative node)
    Child, // appended as the last child of the relative node
    Next,  // inserted directly after the relative node, as its next sibling
};

QTreeWidgetItem* add(QTreeWidget& tree, const QString& relativeKey, Relationship relationship,
                     const QString& key, const QString& caption);
QTreeWidgetItem* find(const QTreeWidget& tree, const QString& key);
QString keyOf(const QTreeWidgetItem& node);
// The key of the selected node; empty when none is selected.
QString selectedKey(const QTreeWidget& tree);

// Runs `handler` after each click of the mouse on a node, once the click has
// selected it; a click on a branch's expand button or beside the nodes is
// none. Like the tree control's click event, the handler reads the selection.
void onClick(QTreeWidget& tree, QObject* context, std::function<void()> handler);

} // namespace TreeNodes
