/*
 * Checks the links panel's tree: its fixed layout and captions, and that a click opens at most one
 * address through the window's recording browser. Nodes are named by the keys that TreeNodes reads
 * and are clicked through the TreeClicks helpers. Each case builds its own TestWindow.
 */
#include "support/TestWindow.h"
#include "support/TreeClicks.h"

#include <QSet>

namespace {

// Every node in tree order as "parent key/key", top-level nodes as "/key".
QStringList placement(QTreeWidget& tree) {
    QStringList nodes;
    // The iterator walks the tree depth first in tree order, so each child follows its parent, as
    // the expected list shows.
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        nodes << ((*it)->parent() ? TreeNodes::keyOf(*(*it)->parent()) : QString()) + '/' +
                     TreeNodes::keyOf(**it);
    return nodes;
}

// Keys of the branch nodes, the top-level ones and the three staff sub-branches alike; clicking
// any of them opens nothing.
const QStringList categories{"Gen", "S", "B", "P", "StaffA", "StaffB", "StaffC"};

} // namespace

class LinksPanelTest : public QObject {
    Q_OBJECT
  private slots:
    // The 31 nodes in their order and places, the fixed captions exactly,
    // every category collapsed.
    void treeHoldsTheDirectory() {
        // The tree is checked without showing the panel, because build alone fills it.
        TestWindow t;
        t.build();
        auto& tree = *t.control<QTreeWidget>("tree");
        QCOMPARE(placement(tree), QStringList({"/Gen",
                                               "Gen/New1",
                                               "Gen/New2",
                                               "Gen/New3",
                                               "Gen/New4",
                                               "Gen/New5",
                                               "Gen/New6",
                                               "Gen/New7",
                                               "/S",
                                               "S/S1",
                                               "S/S2",
                                               "S/S3",
                                               "S/S4",
                                               "S/S5",
                                               "/B",
                                               "B/B2",
                                               "B/B4",
                                               "B/B5",
                                               "/P",
                                               "P/StaffA",
                                               "StaffA/StaffA1",
                                               "StaffA/StaffA2",
                                               "StaffA/StaffA3",
                                               "P/StaffB",
                                               "StaffB/StaffB1",
                                               "StaffB/StaffB2",
                                               "StaffB/StaffB3",
                                               "P/StaffC",
                                               "StaffC/StaffC1",
                                               "StaffC/StaffC2",
                                               "StaffC/StaffC3"}));
        QStringList topLevel;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            topLevel << tree.topLevelItem(i)->text(0);
        // Captions of the four top-level branches, compared exactly, double spaces included.
        QCOMPARE(topLevel, QStringList({"General Links", "MP3 Search Engines", "Worthy Band Sites",
                                        "Staff Picks  You may be offended - you've been warned"}));
        // Only these link captions are fixed; the other links are checked only for a non-empty
        // caption.
        const QList<QPair<QString, QString>> fixed{{"New2", "MP3 Place"},
                                                   {"New3", "MPEG3"},
                                                   {"New6", "Music 4 Free"},
                                                   {"New7", "Station3"},
                                                   {"S1", "Audiogalaxy"},
                                                   {"S2", "Kermit"},
                                                   {"S3", "2Look4"},
                                                   {"S4", "AudioFind"},
                                                   {"S5", "Palavista"},
                                                   {"B2", "Project X"},
                                                   {"B4", "JBoom Techno Music"},
                                                   {"B5", "Numbskull    *Must See*"}};
        for (const auto& [key, caption] : fixed)
            QCOMPARE(TreeNodes::find(tree, key)->text(0), caption);
        // The staff branch captions are checked only by how they end.
        QVERIFY(TreeNodes::find(tree, "StaffA")->text(0).endsWith("'s Picks"));
        QVERIFY(TreeNodes::find(tree, "StaffB")->text(0).endsWith("'s Pick's"));
        QVERIFY(TreeNodes::find(tree, "StaffC")->text(0).endsWith("'s Picks"));
        // No node may be expanded, so the whole tree starts collapsed.
        for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
            QVERIFY(!(*it)->isExpanded());
            QVERIFY(!(*it)->text(0).isEmpty());
        }
    }

    // Each of the 22 links opens its own web address, once; categories, "B4"
    // and "B5" open nothing.
    void clickOpensTheLinkOnce() {
        TestWindow t;
        Form1& window = t.build();
        // The panel is shown so that the clicks land on visible rows.
        showPanel(window, "links");
        auto& tree = *t.control<QTreeWidget>("tree");
        QSet<QUrl> addresses;
        // The browser's record is cleared before each click, so each node is judged on its own
        // click. The selection check confirms that the click reached that node, even inside a
        // collapsed branch.
        for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
            const QString key = TreeNodes::keyOf(**it);
            t.browser->opened.clear();
            clickNode(tree, key);
            QCOMPARE(TreeNodes::selectedKey(tree), key);
            // Branches and the two band entries must open nothing; every other node must open
            // exactly one address.
            if (categories.contains(key) || key == "B4" || key == "B5") {
                QVERIFY2(t.browser->opened.isEmpty(), qPrintable(key));
                continue;
            }
            QCOMPARE(t.browser->opened.size(), 1);
            const QUrl address = t.browser->opened.first();
            // Each opened address is http or https and has a host.
            QVERIFY2(address.scheme() == "https" || address.scheme() == "http",
                     qPrintable(address.toString()));
            QVERIFY2(!address.host().isEmpty(), qPrintable(address.toString()));
            addresses.insert(address);
        }
        // 22 distinct addresses, so no two links share one.
        QCOMPARE(addresses.size(), 22);
        QVERIFY(t.messages->shown.isEmpty());
    }

    // With no node selected a click opens nothing; a further click on a
    // selected link opens it again, and opening a branch with its expand
    // button while a link is selected does not.
    void clickActsOnTheSelection() {
        TestWindow t;
        Form1& window = t.build();
        showPanel(window, "links");
        auto& tree = *t.control<QTreeWidget>("tree");
        // Five pixels above the viewport's bottom, where the collapsed tree has no row, so the
        // click selects nothing.
        clickAt(tree, QPoint(20, tree.viewport()->height() - 5));
        QVERIFY(t.browser->opened.isEmpty());
        clickNode(tree, "S3");
        clickNode(tree, "S3");
        QCOMPARE(t.browser->opened.size(), 2);
        QCOMPARE(t.browser->opened.at(1), t.browser->opened.at(0));
        QTreeWidgetItem* bands = TreeNodes::find(tree, "B");
        const QRect row = tree.visualItemRect(bands);
        // Half an indentation left of the row is the branch's expand control, which expands B
        // without changing the selection.
        clickAt(tree, QPoint(row.left() - tree.indentation() / 2, row.center().y()));
        QVERIFY(bands->isExpanded());
        QCOMPARE(TreeNodes::selectedKey(tree), QStringLiteral("S3"));
        // Expanding did not open S3 a third time.
        QCOMPARE(t.browser->opened.size(), 2);
        QVERIFY(t.messages->shown.isEmpty());
    }
};

QTEST_MAIN(LinksPanelTest)
#include "LinksPanelTest.moc"
