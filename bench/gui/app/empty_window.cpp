/*
 * Opens one empty top-level window, 448 by 329, and runs until it closes.
 */
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Empty window"));
    window.resize(448, 329);
    window.show();
    return QApplication::exec();
}
