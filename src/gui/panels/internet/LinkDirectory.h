#pragma once

#include <QUrl>

class QTreeWidget;

// The built-in directory of web sites about MP3 music: four categories of
// links, each link with the address that a click opens in the browser.
namespace LinkDirectory {

// Adds the 31 nodes to the empty `tree`, in their order.
void fill(QTreeWidget& tree);

// The address of the link keyed `key`; empty for a category, for a link
// without an address ("B4", "B5") and for any other key.
QUrl address(const QString& key);

} // namespace LinkDirectory
