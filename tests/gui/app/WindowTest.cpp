/*
 * Checks the main window as a whole: its fixed frame, icon and pointer, the navigation bar's
 * fourteen rows, the panel and title icon each row shows, the shared panel picture, the flat look
 * on its boxes, the CD hooks and the deferred filling of hidden panels. Each test builds its own
 * window through TestWindow, so nothing carries over from one test to the next. The helpers find
 * widgets by object name, and clickItem needs the window shown and exposed first.
 */
#include "gui/app/Controls.h"
#include "gui/app/FlatCtlHelper.h"
#include "gui/app/Navigation.h"
#include "support/TestWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QTest>

namespace {

// Returns, in the order given, the names whose widget would be visible once the window is shown;
// isVisibleTo answers for an unshown window too, so tests that never call show() can use it. Each
// name must belong to a widget of the window, since the findChild result is used without a check.
QStringList visibleOf(Form1& window, const auto& names) {
    QStringList visible;
    for (const char* name : names)
        if (window.findChild<QWidget*>(QString::fromLatin1(name))->isVisibleTo(&window))
            visible << QString::fromLatin1(name);
    return visible;
}

QString title(Form1& window) {
    return window.findChild<QLabel*>(QStringLiteral("Label1"))->text();
}

// Every named widget of the window, in the window's order.
QStringList namedWidgets(Form1& window) {
    // findChildren searches recursively, so widgets nested inside panels are included, and callers
    // compare their order as well as the set.
    QStringList names;
    for (const QWidget* widget : window.findChildren<QWidget*>())
        if (!widget->objectName().isEmpty())
            names << widget->objectName();
    return names;
}

// A real mouse click on the navigation item in `row`.
void clickItem(Form1& window, int row) {
    // visualItemRect gives a usable rectangle only once the list is laid out, which is why callers
    // show the window and wait for it first.
    QListWidget& items = window.navigationBar().items();
    const QRect rect = items.visualItemRect(items.item(row));
    QTest::mouseClick(items.viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT
  private slots:
    void opensOnWelcome() {
        TestWindow t;
        Form1& window = t.build();
        QCOMPARE(window.windowTitle(), QStringLiteral("Quelta Pro 1.0b"));
        QCOMPARE(title(window), QStringLiteral("Welcome"));
        QCOMPARE(visibleOf(window, panelOrder), QStringList{QStringLiteral("Welcome")});
        QCOMPARE(visibleOf(window, titleIconOrder), QStringList{QStringLiteral("Image8")});
    }

    // Minimum and maximum both equal the 448 by 329 size, so the frame cannot be resized; of the
    // title bar buttons only maximize is dropped.
    void windowHasAFixedSize() {
        TestWindow t;
        Form1& window = t.build();
        QCOMPARE(window.size(), QSize(448, 329));
        QCOMPARE(window.minimumSize(), QSize(448, 329));
        QCOMPARE(window.maximumSize(), QSize(448, 329));
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(window.windowFlags() & Qt::WindowCloseButtonHint);
    }

    void windowHasItsOwnIconAndPointer() {
        TestWindow t;
        Form1& window = t.build();
        const QIcon icon = window.windowIcon();
        QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
        QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
        QCOMPARE(window.cursor().hotSpot(), QPoint(6, 7));
        QCOMPARE(window.cursor().pixmap().size(), QSize(32, 32));
        QCOMPARE(window.palette().color(QPalette::Window), QColor(192, 192, 192));
    }

    // The bar's geometry (0, -19, 153, 348) starts 19 pixels above the window, which hides its
    // group header, and 348 is the 329-pixel window height plus those 19. The items list must
    // begin at or below 19 inside the bar so that its first row stays in view.
    void barHoldsTheFourteenItemsUnderAHiddenHeader() {
        TestWindow t;
        Form1& window = t.build();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList expected;
        for (const NavigationRow& row : navigationTable)
            expected << QString::fromUtf16(row.caption);
        QCOMPARE(window.navigationBar().itemCaptions(), expected);
        QCOMPARE(window.navigationBar().groupCaption(), QStringLiteral("Quelta Pro 1.0b"));
        QCOMPARE(window.navigationBar().geometry(), QRect(0, -19, 153, 348));
        QVERIFY(window.navigationBar().items().geometry().top() >= 19);
        // Captions keep their trailing blanks: row 3 is 19 characters long, and row 11 keeps the
        // registered sign followed by its padding.
        QCOMPARE(expected[3].size(), 19);
        QCOMPARE(expected[11], QStringLiteral("Ombri \u00ae             "));
    }

    void eachItemShowsItsPanelAndIcon_data() {
        QTest::addColumn<int>("row");
        for (int row = 0; row < int(navigationTable.size()); ++row)
            QTest::newRow(navigationTable[row].panel) << row;
    }
    void eachItemShowsItsPanelAndIcon() {
        QFETCH(int, row);
        TestWindow t;
        Form1& window = t.build();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Moving to another panel first makes the click on `row` change what is shown; row 0
        // starts from row 1 because it would otherwise already be current.
        clickItem(window, row == 0 ? 1 : 0); // start from another panel
        clickItem(window, row);
        const NavigationRow& expected = navigationTable[row];
        QCOMPARE(title(window), QString::fromUtf16(expected.caption));
        QCOMPARE(visibleOf(window, panelOrder), QStringList{QString::fromLatin1(expected.panel)});
        QCOMPARE(visibleOf(window, titleIconOrder),
                 QStringList{QString::fromLatin1(expected.titleIcon)});
    }

    // Each caption matches no table caption exactly: one with an added blank, one with the
    // trailing blanks removed, one in other letter case, and the bar's group caption.
    void unknownCaptionChangesTheTitleOnly_data() {
        QTest::addColumn<QString>("caption");
        QTest::newRow("trailing blank") << QStringLiteral("View Single Details ");
        QTest::newRow("trimmed") << QStringLiteral("Welcome");
        QTest::newRow("other case") << QStringLiteral("mp3 decoder         ");
        QTest::newRow("group header") << QStringLiteral("Quelta Pro 1.0b");
    }
    void unknownCaptionChangesTheTitleOnly() {
        QFETCH(QString, caption);
        TestWindow t;
        Form1& window = t.build();
        // Row 8 shows the Dec panel with Image17; an unmatched caption afterwards only sets the
        // title and leaves that panel and icon in place.
        window.itemClick(QString::fromUtf16(navigationTable[8].caption));
        window.itemClick(caption);
        QCOMPARE(title(window), caption);
        QCOMPARE(visibleOf(window, panelOrder), QStringList{QStringLiteral("Dec")});
        QCOMPARE(visibleOf(window, titleIconOrder), QStringList{QStringLiteral("Image17")});
    }

    void panelsShareTheWelcomePicture() {
        TestWindow t;
        Form1& window = t.build();
        const auto picture = [&](const char* name) {
            return window.findChild<PictureBox*>(QString::fromLatin1(name))->picture();
        };
        const QPixmap welcome = picture("Welcome");
        QVERIFY(!welcome.isNull());
        QCOMPARE(welcome.size(), QSize(294, 289));
        // Equal cache keys mean these panels hold the very same pixmap data as Welcome, not merely
        // equal pixels; links and CR have no picture at all.
        for (const char* name : {"Titlebar", "MP3File", "Basic", "Advanced", "About", "Multi",
                                 "export", "Play", "Dec", "Ombri", "rip", "en"})
            QCOMPARE(picture(name).cacheKey(), welcome.cacheKey());
        QVERIFY(picture("links").isNull());
        QVERIFY(picture("CR").isNull());
    }

    void flatLookGoesToTheTwentySevenBoxes() {
        TestWindow t;
        Form1& window = t.build();
        // 27 is the 20 Text boxes, the 5 List boxes and the 2 Combo boxes; comparing sets leaves
        // the order in which helpers were attached unchecked.
        QCOMPARE(window.flatCtlCount(), 27);
        QSet<QString> expected;
        for (int n = 1; n <= 20; ++n)
            expected << QStringLiteral("Text%1").arg(n);
        for (int n = 1; n <= 5; ++n)
            expected << QStringLiteral("List%1").arg(n);
        expected << QStringLiteral("Combo1") << QStringLiteral("Combo2");
        QSet<QString> attached;
        for (const auto& helper : window.flatCtls())
            attached << helper->control()->objectName();
        QCOMPARE(attached, expected);
    }

    // The ripper hook throws on every call, yet the rip panel is still shown. The loop runs twice
    // to show that both hooks run on each visit, not only the first.
    void cdHooksRunOnEveryClickAndMayFail() {
        TestWindow t;
        int ripperCalls = 0;
        int writerCalls = 0;
        t.services.initRipper = [&] {
            ++ripperCalls;
            throw std::runtime_error("no drive access");
        };
        t.services.initWriter = [&] { ++writerCalls; };
        Form1& window = t.build();
        auto* writers = t.control<QListWidget>(QStringLiteral("List5"));
        for (int click = 1; click <= 2; ++click) {
            writers->addItem(QStringLiteral("left over"));
            window.itemClick(QString::fromUtf16(navigationTable[10].caption));
            QCOMPARE(writerCalls, click);
            // The leftover row is gone, so each visit to row 10 empties List5.
            QCOMPARE(writers->count(), 0);
            window.itemClick(QString::fromUtf16(navigationTable[9].caption));
            QCOMPARE(ripperCalls, click);
            QCOMPARE(visibleOf(window, panelOrder), QStringList{QStringLiteral("rip")});
        }
    }

    // At start-up the window shows with its first panel and fills the others
    // right after its first paint: it ends up as the window built at once.
    void hiddenPanelsAreFilledAfterTheFirstPaint() {
        TestWindow whole;
        const QStringList expected = namedWidgets(whole.build());
        TestWindow t;
        // Before the first paint only the bar and the first panel exist: Label4 and the 14 rows
        // are there, Text1 is not, and no flat helper is attached.
        Form1& window = t.build(Form1::Build::AfterFirstPaint);
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("Label4")));
        QCOMPARE(window.navigationBar().items().count(), 14);
        QVERIFY(!window.findChild<QLineEdit*>(QStringLiteral("Text1")));
        QCOMPARE(window.flatCtlCount(), 0);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // QTRY_COMPARE keeps the event loop turning until the deferred filling has attached all 27
        // helpers, or until its timeout ends.
        QTRY_COMPARE(window.flatCtlCount(), 27);
        QCOMPARE(namedWidgets(window), expected);
        clickItem(window, 1);
        QCOMPARE(visibleOf(window, panelOrder), QStringList{QStringLiteral("MP3File")});
    }

    void clickBeforeTheFirstPaintFillsThePanelsFirst() {
        TestWindow t;
        Form1& window = t.build(Form1::Build::AfterFirstPaint);
        // A click before any paint must fill the panels at once, since the checks right after it
        // never turn the event loop.
        window.itemClick(QString::fromUtf16(navigationTable[1].caption));
        QVERIFY(window.findChild<QLineEdit*>(QStringLiteral("Text1")));
        QCOMPARE(window.flatCtlCount(), 27);
        QCOMPARE(visibleOf(window, panelOrder),
                 QStringList{QString::fromLatin1(navigationTable[1].panel)});
    }

    void closingEndsTheProgramWithoutAQuestion() {
        TestWindow t;
        Form1& window = t.build();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.close());
        QVERIFY(t.messages->shown.isEmpty());
    }
};

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
