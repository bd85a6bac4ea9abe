#include "gui/app/Module1.h"

#include "gui/app/Artwork.h"
#include "gui/app/Form1.h"
#include "gui/app/ModalCloseFilter.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QScreen>
#include <memory>

namespace {

// Tahoma is rarely installed on Linux; these sans-serifs come closest.
void substituteFonts() {
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

std::unique_ptr<QLabel> showSplash() {
    auto splash = std::make_unique<QLabel>(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint |
                                                        Qt::WindowStaysOnTopHint);
    splash->setObjectName(QStringLiteral("Splash"));
    splash->setPixmap(QPixmap::fromImage(Artwork::splash()));
    splash->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    splash->setFixedSize(400, 449);
    splash->move(QGuiApplication::primaryScreen()->availableGeometry().center() -
                 splash->rect().center());
    splash->show();
    splash->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return splash;
}

void centre(QWidget& window) {
    window.move(QGuiApplication::primaryScreen()->availableGeometry().center() -
                window.rect().center());
}

} // namespace

int Module1::main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelta Pro"));
    QApplication::setDesktopFileName(QStringLiteral("quelta-pro"));
    // The font database is read on this thread only, when the first control
    // needs it: fontconfig cannot be started from two threads at once.
    substituteFonts();

    std::unique_ptr<QLabel> splash = showSplash();
    auto window = std::make_unique<Form1>(Services::real(), Form1::Build::AfterFirstPaint);
    const ModalCloseFilter closeRequests(*window);
    // The splash is off the screen before the main window shows; freeing it
    // waits until the main window is on its way.
    splash->close();
    centre(*window);
    window->show();
    splash.reset();
    return QApplication::exec();
}
