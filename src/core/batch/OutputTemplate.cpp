#include "core/batch/OutputTemplate.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <taglib/fileref.h>
#include <taglib/tag.h>

namespace {

const QStringList pathFields{"relpath", "stem", "ext"};
const QStringList tagFields{"artist", "album", "title", "year", "genre", "track"};

QString fromTag(const TagLib::String& text) {
    return QString::fromStdString(text.to8Bit(true)).trimmed();
}

// What a shared folder (SMB, FAT) refuses as well as "/" and control characters.
QString fileNameSafe(QString text) {
    static const QRegularExpression unfit(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f\\x7f]"));
    text.replace(unfit, QStringLiteral("_"));
    text = text.trimmed();
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        text.fill('_');
    return text.isEmpty() ? QStringLiteral("Unknown") : text;
}

QString number(int value, int width) {
    return value > 0 ? QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')) : QString();
}

} // namespace

TagFields readTagFields(const QString& path) {
    const TagLib::FileRef file(QFile::encodeName(path).constData());
    if (file.isNull() || !file.tag())
        return {};
    const TagLib::Tag& tag = *file.tag();
    return {fromTag(tag.artist()), fromTag(tag.album()), fromTag(tag.title()),
            fromTag(tag.genre()),  int(tag.year()),      int(tag.track())};
}

OutputTemplate::OutputTemplate(const QString& text) {
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf('{', at);
        if (open < 0) {
            parts_.append({text.mid(at), {}, 0});
            break;
        }
        if (open > at)
            parts_.append({text.mid(at, open - at), {}, 0});
        const qsizetype close = text.indexOf('}', open);
        if (close < 0)
            throw BatchUsageError(
                QStringLiteral("The template \"%1\" has a \"{\" without its \"}\".").arg(text));
        const QString field = text.mid(open + 1, close - open - 1);
        const QString name = field.section(':', 0, 0);
        const QString format = field.section(':', 1);
        bool widthValid = true;
        const int width = format.isEmpty() ? 0 : format.toInt(&widthValid);
        const bool numeric = name == QLatin1String("track") || name == QLatin1String("year");
        if (!(pathFields.contains(name) || tagFields.contains(name)) || !widthValid ||
            (!format.isEmpty() && !numeric) || width < 0 || width > 9)
            throw BatchUsageError(
                QStringLiteral("The template \"%1\" has an unknown field \"{%2}\"; known are "
                               "{relpath} {stem} {ext} {artist} {album} {title} {year} {genre} "
                               "{track} {track:02}.")
                    .arg(text, field));
        usesTags_ = usesTags_ || tagFields.contains(name);
        parts_.append({{}, name, width});
        at = close + 1;
    }
}

QString OutputTemplate::expand(const BatchInput& input, const TagFields& tags) const {
    QString name;
    for (const Part& part : parts_)
        name += part.field.isEmpty() ? part.literal : value(part, input, tags);
    // An empty {relpath} at the front leaves a "/" that would make the name absolute.
    return QDir::cleanPath(name).remove(QRegularExpression(QStringLiteral("^/+")));
}

QString OutputTemplate::value(const Part& part, const BatchInput& input,
                              const TagFields& tags) const {
    const QString& field = part.field;
    if (field == QLatin1String("relpath")) {
        // A path of its own: each folder made safe, none for a file found at the top.
        QStringList folders = input.relativeDir.split('/', Qt::SkipEmptyParts);
        for (QString& folder : folders)
            folder = fileNameSafe(folder);
        return folders.join('/');
    }
    const QFileInfo file(input.path);
    if (field == QLatin1String("stem"))
        return fileNameSafe(file.completeBaseName());
    if (field == QLatin1String("ext"))
        return fileNameSafe(file.suffix());
    if (field == QLatin1String("artist"))
        return fileNameSafe(tags.artist);
    if (field == QLatin1String("album"))
        return fileNameSafe(tags.album);
    if (field == QLatin1String("title"))
        return fileNameSafe(tags.title);
    if (field == QLatin1String("genre"))
        return fileNameSafe(tags.genre);
    if (field == QLatin1String("year"))
        return fileNameSafe(number(tags.year, part.width));
    return fileNameSafe(number(tags.track, part.width));
}
