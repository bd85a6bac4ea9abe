/*
 * Finds one value in INI text in a single pass over its lines, with a small state that records
 * whether the wanted section has been entered. The scan stops at the first matching key, or at the
 * next section header once the wanted section has ended. readValue reads a file and hands its
 * bytes to valueIn.
 */
#include "core/net/IniReader.h"

#include "core/ComponentError.h"
#include "core/RegularFile.h"
#include "core/text/TextDecoding.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

// Calls `visit(line)` for each trimmed, non-empty line until it returns false.
template <class Visit> void forEachLine(QStringView text, Visit visit) {
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = text.sliced(start, end - start).trimmed();
        if (!line.isEmpty() && !visit(line))
            return;
        // Skipping one separator means CRLF leaves an empty line between the two characters, which
        // the emptiness check drops.
        start = end + 1;
    }
}

// The name of a section header line, or nothing for any other line.
std::optional<QStringView> sectionName(QStringView line) {
    if (!line.startsWith(u'['))
        return std::nullopt;
    // Using the last ']' lets a name hold ']' itself: "[a]b]" names section "a]b"; anything after
    // the last ']' is dropped.
    const qsizetype close = line.lastIndexOf(u']');
    if (close < 0)
        return std::nullopt;
    return line.sliced(1, close - 1).trimmed();
}

QString withoutQuotes(QStringView value) {
    // Both ends must hold the same quote, so "x' keeps its quotes, and a lone quote (size 1) stays
    // as it is.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.toString();
}

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString IniReader::valueIn(QByteArrayView bytes, const QString& section, const QString& key) {
    const QString text = decodeText(bytes);
    const QString wantedSection = section.trimmed();
    const QString wantedKey = key.trimmed();
    enum class Place { BeforeWanted, InWanted, Done } place = Place::BeforeWanted;
    QString value;
    forEachLine(text, [&](QStringView line) {
        if (const auto name = sectionName(line)) {
            if (place == Place::InWanted)
                place = Place::Done; // only the first section of a name counts
            else if (sameName(*name, wantedSection))
                place = Place::InWanted;
            // Returning false ends the scan once the wanted section has closed without the key.
            return place != Place::Done;
        }
        if (place != Place::InWanted || line.startsWith(u';'))
            return true;
        const qsizetype equals = line.indexOf(u'=');
        // Only the first '=' splits, so "k=a=b" gives the value "a=b"; an empty key before '='
        // matches only an empty wanted key.
        if (equals < 0 || !sameName(line.first(equals).trimmed(), wantedKey))
            return true;
        value = withoutQuotes(line.sliced(equals + 1).trimmed());
        place = Place::Done;
        return false;
    });
    return value;
}

QString IniReader::readValue(const QString& path, const QString& section,
                             const QString& key) const {
    // A missing path gives empty text rather than an error; anything that exists must be a regular
    // file.
    if (!QFileInfo::exists(path))
        return {};
    requireRegularFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ComponentError(
            QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
    return valueIn(file.readAll(), section, key);
}
