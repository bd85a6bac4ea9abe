#pragma once

#include "gui/app/Form1.h"
#include "gui/app/Navigation.h"
#include "gui/panels/internet/TreeNodes.h"

#include <QCoreApplication>
#include <QTest>
#include <QTreeWidget>

// Shows the window on the panel named `panel`, as its navigation item does.
inline void showPanel(Form1& window, const char* panel) {
    window.show();
    for (const NavigationRow& row : navigationTable)
        if (row.panel == std::string_view(panel))
            window.itemClick(QString::fromUtf16(row.caption));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

// A real click of the mouse at `point` of the tree's viewport, and the tree's
// click handler run.
inline void clickAt(QTreeWidget& tree, QPoint point) {
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, point);
    QCoreApplication::processEvents();
}

// A real click on the node keyed `key`, its branch opened first so that it shows.
inline void clickNode(QTreeWidget& tree, const QString& key) {
    QTreeWidgetItem* node = TreeNodes::find(tree, key);
    QVERIFY2(node, qPrintable("no node keyed " + key));
    tree.scrollToItem(node);
    clickAt(tree, tree.visualItemRect(node).center());
}
