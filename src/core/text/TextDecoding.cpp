/*
 * Picks a decoder from the leading mark, otherwise by testing the bytes, and gives utf8Text a fast
 * path that returns valid UTF-8 untouched.
 */
#include "core/text/TextDecoding.h"

#include <QStringDecoder>

namespace {
constexpr QByteArrayView Utf8Mark("\xEF\xBB\xBF");
constexpr QByteArrayView Utf16LeMark("\xFF\xFE");
constexpr QByteArrayView Utf16BeMark("\xFE\xFF");
} // namespace

QString decodeText(QByteArrayView bytes) {
    if (bytes.startsWith(Utf16LeMark))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.sliced(Utf16LeMark.size()));
    if (bytes.startsWith(Utf16BeMark))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.sliced(Utf16BeMark.size()));
    if (bytes.startsWith(Utf8Mark))
        bytes = bytes.sliced(Utf8Mark.size());
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    return QStringDecoder("windows-1252")(bytes);
}

QByteArray utf8Text(QByteArray bytes) {
    // Valid UTF-8 that starts with the UTF-8 mark still goes through decodeText, which slices the
    // mark off before re-encoding.
    if (bytes.isValidUtf8() && !bytes.startsWith(Utf8Mark))
        return bytes;
    return decodeText(bytes).toUtf8();
}
