// Build-time tool: renders our SVG pictures at the exact sizes the window
// shows them, as raw premultiplied ARGB32 pixels, so that start-up decodes
// nothing: the program wraps the bytes compiled into it as they stand.
//   quelta-art <svg-dir> <out-dir> <name>:<width>x<height>...
// writes <out-dir>/<name>@<width>x<height>.argb for each picture.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: quelta-art <svg-dir> <out-dir> <name>:<w>x<h>...\n");
        return 2;
    }
    static const QRegularExpression spec(QStringLiteral("^([\\w-]+):(\\d+)x(\\d+)$"));
    for (const QString& picture : args.mid(3)) {
        const auto match = spec.match(picture);
        QSvgRenderer renderer(QStringLiteral("%1/%2.svg").arg(args[1], match.captured(1)));
        if (!match.hasMatch() || !renderer.isValid()) {
            std::fprintf(stderr, "quelta-art: cannot render %s\n", qPrintable(picture));
            return 1;
        }
        QImage image(match.captured(2).toInt(), match.captured(3).toInt(),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        QFile out(QStringLiteral("%1/%2@%3x%4.argb")
                      .arg(args[2], match.captured(1), match.captured(2), match.captured(3)));
        const auto pixels = reinterpret_cast<const char*>(image.constBits());
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(pixels, image.sizeInBytes()) != image.sizeInBytes()) {
            std::fprintf(stderr, "quelta-art: cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
    }
    return 0;
}
