/*
 * Splits name patterns by scanning for each "{" and the next "}" after it, and pads numbers to a
 * field's format width.
 */
#include "core/text/NamePattern.h"

std::optional<QList<NamePiece>> namePieces(const QString& pattern) {
    QList<NamePiece> pieces;
    for (qsizetype at = 0; at < pattern.size();) {
        const qsizetype open = pattern.indexOf(QLatin1Char('{'), at);
        if (open < 0) {
            pieces.append({false, pattern.mid(at), {}});
            break;
        }
        if (open > at)
            pieces.append({false, pattern.mid(at, open - at), {}});
        const qsizetype close = pattern.indexOf(QLatin1Char('}'), open);
        if (close < 0)
            return std::nullopt;
        const QString field = pattern.mid(open + 1, close - open - 1);
        pieces.append(
            {true, field.section(QLatin1Char(':'), 0, 0), field.section(QLatin1Char(':'), 1)});
        at = close + 1;
    }
    return pieces;
}

std::optional<QString> paddedNumber(int value, const QString& format) {
    bool isWidth = true;
    // An empty format means width 0, so the number comes out unpadded.
    const int width = format.isEmpty() ? 0 : format.toInt(&isWidth);
    if (!isWidth || width < 0 || width > 9)
        return std::nullopt;
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}
