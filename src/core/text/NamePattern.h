#pragma once

#include <QList>
#include <QString>
#include <optional>

// A name pattern in its pieces: literal text and fields in braces, a field
// with an optional format after a colon. "{artist} - {track:02}" gives the
// field "artist", the text " - " and the field "track" formatted "02". A "}"
// outside a field is text.
struct NamePiece {
    bool isField = false;
    QString text; // a field's name, or the literal text
    QString format;
};

// The pieces of `pattern`; nothing when a "{" is never closed.
std::optional<QList<NamePiece>> namePieces(const QString& pattern);

// `value` with at least `format`'s digits ("02" pads 7 to "07"); nothing when
// the format is not a width of 0 to 9 digits.
std::optional<QString> paddedNumber(int value, const QString& format);
