/*
 * Opens the address of the clicked directory link through the opener.
 */
#include "gui/panels/internet/LinksController.h"

#include "gui/panels/internet/LinkDirectory.h"
#include "gui/panels/internet/TreeNodes.h"

#include <QTreeWidget>

LinksController::LinksController(PanelContext& context, UrlOpener& opener)
    : tree_(context.control<QTreeWidget>(QStringLiteral("tree"))), opener_(opener) {
    TreeNodes::onClick(*tree_, this, [this] { treeClick(); });
}

void LinksController::treeClick() {
    const QUrl address = LinkDirectory::address(TreeNodes::selectedKey(*tree_));
    // A category, a link without an address or an empty selection gives an empty URL, so nothing
    // opens.
    if (!address.isEmpty())
        opener_.open(address);
}
