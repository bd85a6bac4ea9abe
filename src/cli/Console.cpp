/*
 * Writes every result, error and progress bar of a run under one mutex. Each call chooses between
 * compact JSON lines on standard output and plain text. A progress bar drawn on standard error is
 * tracked by barShown_. Before any other line is written, the bar is erased with a carriage return
 * and a line clear, so no text lands after a half-drawn bar.
 */
#include "cli/Console.h"

#include <QJsonDocument>
#include <QMutexLocker>
#include <cstdio>
#include <unistd.h>

namespace {

// Flushed at once, so a bar on stderr and a line on stdout appear in the order they were put.
void put(FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QString timeLeft(double seconds) {
    if (seconds < 0)
        return {};
    // Rounds to whole seconds: 125.6 s becomes 126, shown as " 2:06 left". A negative value means
    // unknown and gives an empty string.
    const int s = int(seconds + 0.5);
    return QStringLiteral(" %1:%2 left").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// The bar is drawn only when stderr is a terminal and neither JSON nor quiet mode is on. Colour
// needs a terminal stderr and NO_COLOR unset or empty.
Console::Console(Options options)
    : options_(options), barOnTerminal_(!options.json && !options.quiet && isatty(STDERR_FILENO)),
      colour_(isatty(STDERR_FILENO) && qEnvironmentVariableIsEmpty("NO_COLOR")) {}

void Console::record(const QJsonObject& object, const QString& plain) {
    QMutexLocker lock(&mutex_);
    if (options_.json)
        return writeJson(object);
    if (options_.quiet || plain.isEmpty())
        return;
    clearBar();
    put(stdout, (plain.endsWith('\n') ? plain : plain + '\n').toUtf8());
}

void Console::error(const QString& path, const QString& message) {
    QMutexLocker lock(&mutex_);
    if (options_.json) {
        QJsonObject object{{"type", "error"}, {"message", message}};
        if (!path.isEmpty())
            object.insert("path", path);
        return writeJson(object);
    }
    clearBar();
    const QString prefix =
        colour_ ? QStringLiteral("\x1b[1;31mquelta:\x1b[0m ") : QStringLiteral("quelta: ");
    // A message may span lines (the components add reasons on a second line);
    // one error is one line on standard error.
    QString text = path.isEmpty() ? message : path + QStringLiteral(": ") + message;
    text.replace('\n', QStringLiteral(" "));
    put(stderr, (prefix + text + '\n').toUtf8());
}

void Console::progress(const QString& path, double fraction, double secondsLeft) {
    QMutexLocker lock(&mutex_);
    // Clamped to 0 to 100, so a fraction of 1.2 gives 100 and -0.5 gives 0.
    const int percent = qBound(0, int(fraction * 100), 100);
    if (options_.json) {
        if (options_.progress) {
            QJsonObject object{{"type", "progress"}, {"path", path}, {"percent", percent}};
            if (secondsLeft >= 0)
                object.insert("secondsLeft", qRound(secondsLeft));
            writeJson(object);
        }
        return;
    }
    if (!barOnTerminal_)
        return;
    constexpr int width = 30;
    // With percent 45, 45 * 30 / 100 = 13 filled marks and 17 dots.
    const int filled = percent * width / 100;
    const QString bar = QString(filled, '#') + QString(width - filled, '.');
    QString name = path.section('/', -1);
    // A name longer than 32 characters is cut to 31 characters plus an ellipsis, 32 in all.
    if (name.size() > 32)
        name = name.left(31) + QChar(0x2026);
    put(stderr, QStringLiteral("\r\x1b[2K%1 [%2] %3%%4")
                    .arg(name, bar)
                    .arg(percent)
                    .arg(timeLeft(secondsLeft))
                    .toUtf8());
    barShown_ = true;
}

void Console::endProgress() {
    QMutexLocker lock(&mutex_);
    clearBar();
}

void Console::summary(const QString& line) {
    QMutexLocker lock(&mutex_);
    if (options_.json || options_.quiet)
        return;
    clearBar();
    put(stderr, (line + '\n').toUtf8());
}

void Console::writeJson(const QJsonObject& object) {
    put(stdout, QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

void Console::clearBar() {
    if (barShown_)
        put(stderr, "\r\x1b[2K");
    barShown_ = false;
}
