/*
 * Builds the main window: a navigation bar, a title strip with one icon per navigation row,
 * fourteen panel boxes stacked on one rectangle, and a status bar. The constructor creates every
 * panel but gives controls only to Welcome, then runs makebk and makeGroup through guarded.
 * fillHiddenPanels builds the other panels and runs the steps that need their controls. It is
 * called from the constructor (Build::AtOnce), from a queued call after the first paint, and from
 * every item click; a flag lets only the first call do the work. Controls are reached by name
 * through context_.
 */
#include "gui/app/Form1.h"

#include "gui/app/Artwork.h"
#include "gui/app/Controls.h"
#include "gui/app/FlatCtlHelper.h"
#include "gui/app/Navigation.h"
#include "gui/app/Panels.h"
#include "gui/app/Steps.h"
#include "gui/app/WindowHelper.h"
#include "gui/panels/internet/LinkDirectory.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTreeWidget>
#include <utility>

namespace {

using PanelBuild = void (*)(QWidget*);

// Pairs a panel's object name with the function that adds its controls to that panel widget.
struct PanelSpec {
    const char* name;
    PanelBuild build;
};

// In the window's control order.
constexpr PanelSpec panelSpecs[] = {
    {"Welcome", Panels::buildWelcome}, {"MP3File", Panels::buildMp3File},
    {"Basic", Panels::buildBasic},     {"Advanced", Panels::buildAdvanced},
    {"About", Panels::buildAbout},     {"Multi", Panels::buildMulti},
    {"export", Panels::buildExport},   {"Play", Panels::buildPlay},
    {"Dec", Panels::buildDec},         {"links", Panels::buildLinks},
    {"Ombri", Panels::buildOmbri},     {"rip", Panels::buildRip},
    {"CR", Panels::buildCr},           {"en", Panels::buildEn},
};

// The only panel shown and given controls in buildControls; fillHiddenPanels skips it.
constexpr std::string_view firstPanel = "Welcome";

// Panels that receive the Welcome panel's picture at load, in this order.
constexpr const char* picturedPanels[] = {"Titlebar", "MP3File", "Basic",  "Advanced",
                                          "About",    "Multi",   "export", "Play",
                                          "Dec",      "Ombri",   "rip",    "en"};

const QColor silver(192, 192, 192);

QFont windowFont() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    return font;
}

void fillBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // A plain QWidget does not paint its Window colour unless asked to fill its background.
    widget->setAutoFillBackground(true);
}

bool isFlatControl(const QWidget* widget) {
    // Every control of the window has a name; the unnamed widgets inside a
    // combo box or the navigation bar belong to those, not to the window.
    if (widget->objectName().isEmpty())
        return false;
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QListWidget*>(widget);
}

} // namespace

// Member order matters here. dialogs_ reads services_, and context_ takes references to dialogs_
// and state_, all of which are declared before it.
Form1::Form1(Services services, Build build, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      services_(std::move(services)),
      dialogs_(*services_.fileChooser), context_{*this, dialogs_, *services_.messages, state_} {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(StartCaption));
    // Every child geometry below is absolute within this fixed 448x329 area.
    setFixedSize(448, 329);
    fillBackground(this, silver);
    setFont(windowFont());
    setWindowIcon(Artwork::windowIcon());
    setCursor(Artwork::windowCursor());

    buildControls();
    // makebk copies the picture that buildControls set on Welcome. It needs only the panel
    // widgets, which all exist by now.
    guarded([this] { makebk(); });
    guarded([this] { makeGroup(); });
    // Otherwise paintEvent schedules the fill.
    if (build == Build::AtOnce)
        fillHiddenPanels();
}

Form1::~Form1() = default;

// The panels out of sight get their controls, and the steps and controllers
// that reach into them run. Once only; every path to a hidden panel calls it.
void Form1::fillHiddenPanels() {
    // std::exchange sets the flag before the work starts, so any later or nested call returns at
    // once.
    if (std::exchange(hiddenPanelsFilled_, true))
        return;
    for (const PanelSpec& spec : panelSpecs)
        if (spec.name != firstPanel)
            spec.build(context_.control<PictureBox>(QString::fromLatin1(spec.name)));
    // These steps reach controls that exist only once the hidden panels are built. makeFlatCtls
    // runs after every build so it finds every named control.
    guarded([this] { makeNodes(); });
    guarded([this] { makeFlatCtls(); });
    guarded([this] { attachWindowHelper(); });
    createControllers();
}

// The first paint has reached the screen once control is back in the event
// loop: the hidden panels are filled then, before any input is handled.
void Form1::paintEvent(QPaintEvent*) {
    // Several paints may queue several calls before the first one runs; the flag turns the extra
    // ones into no-ops.
    if (!hiddenPanelsFilled_)
        QMetaObject::invokeMethod(this, &Form1::fillHiddenPanels, Qt::QueuedConnection);
}

void Form1::buildControls() {
    navigation_ = new NavigationBar(this);
    // The bar is 348 high from y = -19, so its bottom meets the window's bottom at 329. Its top 19
    // pixels, the header height used in Navigation.cpp, lie above the window.
    navigation_->setGeometry(0, -19, 153, 348);
    QList<QPixmap> images;
    // Image numbers start at 1, and NavigationBar maps number n to list index n-1.
    for (int number = 1; number <= 15; ++number)
        images << Artwork::navigationImage(number);
    navigation_->setImages(images);
    connect(navigation_, &NavigationBar::itemClick, this, &Form1::itemClick);

    auto* titlebar = new PictureBox(this);
    titlebar->setObjectName(QStringLiteral("Titlebar"));
    titlebar->setGeometry(152, 0, 313, 26);
    fillBackground(titlebar, silver);
    auto* title = new QLabel(QStringLiteral("Welcome"), titlebar);
    title->setObjectName(QStringLiteral("Label1"));
    title->setGeometry(3, 0, 169, 25);
    QFont titleFont(QStringLiteral("Tahoma"), 12, QFont::Bold);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (const NavigationRow& row : navigationTable) {
        auto* icon = new QLabel(titlebar);
        icon->setObjectName(QString::fromLatin1(row.titleIcon));
        icon->setPixmap(Artwork::navigationImage(row.image));
        // Image20 sits one pixel lower than the other icons. Only Image8 starts visible, matching
        // the Welcome title.
        icon->setGeometry(272, row.titleIcon == std::string_view("Image20") ? 1 : 0, 20, 20);
        icon->setVisible(row.titleIcon == std::string_view("Image8"));
    }
    auto* spareIcon = new QLabel(titlebar); // belongs to no item, never shown
    spareIcon->setObjectName(QStringLiteral("Image22"));
    spareIcon->setPixmap(Artwork::navigationImage(12));
    spareIcon->setGeometry(272, 0, 20, 20);
    spareIcon->hide();

    // Every panel exists from the start; only the first one shown gets its
    // controls now, the others once the window is on the screen.
    for (const PanelSpec& spec : panelSpecs) {
        auto* panel = new PictureBox(this);
        panel->setObjectName(QString::fromLatin1(spec.name));
        // All panels share one rectangle; visibility alone decides which one shows.
        panel->setGeometry(152, 24, 297, 289);
        // Panels start with the Button colour, and the six named below are then repainted silver.
        fillBackground(panel, palette().color(QPalette::Button));
        panel->setVisible(spec.name == firstPanel);
    }
    for (const char* name : {"Welcome", "Basic", "Advanced", "About", "Multi", "export"})
        fillBackground(findChild<QWidget*>(QString::fromLatin1(name)), silver);
    auto* welcome = findChild<PictureBox*>(QString::fromLatin1(firstPanel));
    welcome->setPicture(Artwork::background());
    Panels::buildWelcome(welcome);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setGeometry(152, 312, 298, 17);
    status->setSizeGripEnabled(false);
    auto* notice =
        new QLabel(QStringLiteral("Quelta Pro 1.0b  -  respect the rights of artists"), status);
    status->addWidget(notice, 1);
}

void Form1::makebk() {
    // Welcome's picture, set in buildControls, is the source for every panel in picturedPanels.
    const QPixmap picture = findChild<PictureBox*>(QStringLiteral("Welcome"))->picture();
    for (const char* name : picturedPanels)
        context_.control<PictureBox>(QString::fromLatin1(name))->setPicture(picture);
}

void Form1::makeNodes() {
    LinkDirectory::fill(*context_.control<QTreeWidget>(QStringLiteral("tree")));
}

void Form1::makeGroup() {
    // addGroup returns false once the header is shown, so a second call adds no duplicate items.
    if (!navigation_->addGroup(windowTitle(), 0, 1))
        return;
    for (const NavigationRow& row : navigationTable)
        navigation_->addItem(QString::fromUtf16(row.caption), row.image, row.image);
}

void Form1::makeFlatCtls() {
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (!isFlatControl(widget))
            continue;
        // One helper per matching control, kept in flatCtls_ so it lives as long as the window.
        auto helper = std::make_unique<FlatCtlHelper>();
        helper->attachControl(*widget);
        flatCtls_.push_back(std::move(helper));
    }
}

void Form1::attachWindowHelper() {
    // An existing helper is reused rather than replaced.
    if (!windowHelper_)
        windowHelper_ = std::make_unique<WindowHelper>();
    windowHelper_->attachWindow(*this);
}

void Form1::itemClick(const QString& caption) {
    // The hidden panels are filled first, so Label1's panel controls and List5 exist even if the
    // queued fill has not run yet.
    fillHiddenPanels();
    context_.control<QLabel>(QStringLiteral("Label1"))->setText(caption);
    // There is no break, so every row whose caption matches exactly, trailing blanks included, is
    // handled. A caption that matches no row changes only the title.
    for (const NavigationRow& row : navigationTable) {
        if (caption != QString::fromUtf16(row.caption))
            continue;
        const std::string_view panel = row.panel;
        // The ripper's start-up callback runs on every click of this row, and is skipped when not
        // set.
        if (panel == "rip")
            guarded([this] {
                if (services_.initRipper)
                    services_.initRipper();
            });
        if (panel == "CR") {
            // List5 is cleared before the writer's callback runs.
            guarded([this] { context_.control<QListWidget>(QStringLiteral("List5"))->clear(); });
            guarded([this] {
                if (services_.initWriter)
                    services_.initWriter();
            });
        }
        switchPanel(QString::fromLatin1(row.panel), QString::fromLatin1(row.titleIcon));
    }
}

void Form1::switchPanel(const QString& panel, const QString& titleIcon) {
    // Shows the panel whose name equals panel and hides every other name in panelOrder. The title
    // icons follow the same rule.
    for (const char* name : panelOrder)
        context_.control<QWidget>(QString::fromLatin1(name))
            ->setVisible(panel == QLatin1String(name));
    for (const char* name : titleIconOrder)
        context_.control<QWidget>(QString::fromLatin1(name))
            ->setVisible(titleIcon == QLatin1String(name));
}

// Closing ends the program at once; running work is stopped by its owner's
// destructor, without a question.
void Form1::closeEvent(QCloseEvent* event) {
    guarded([this] {
        // A helper is created if none was attached, so releaseWindow runs on every close.
        if (!windowHelper_)
            windowHelper_ = std::make_unique<WindowHelper>();
        windowHelper_->releaseWindow();
    });
    event->accept();
    // quit() ends the event loop after the close is accepted.
    QApplication::quit();
}
