/*
 * Renders a RipLog as plain text, section by section, and seals it with a SHA-256 line. text() and
 * checkRipLog() share ChecksumLabel and one rule: the hash covers everything up to and including
 * the newline before that label. Both must change together, or logs written by one will read as
 * Edited or NoChecksum to the other.
 */
#include "core/cd/RipLog.h"

#include "core/cd/DiscImageRecorder.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace {
// checkRipLog() searches for this after a newline, so it must stay exactly as text() writes it;
// changing it makes every older log read as NoChecksum.
const QByteArray ChecksumLabel = "Log checksum (SHA-256): ";

QByteArray sha256(const QByteArray& text) {
    // QByteArray::toHex() gives lower-case digits, and checkRipLog() compares them byte for byte
    // with the stated sum.
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}
} // namespace

QByteArray RipLog::text() const {
    // The time is taken at each call, so two calls give different text and different checksums.
    QString log = QStringLiteral("%1 rip log, %2\n\n")
                      .arg(program, QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    log += QStringLiteral("Drive: %1\nRead offset: %2 samples\nParanoia: %3\n\n")
               .arg(drive)
               .arg(offset)
               .arg(paranoia ? QStringLiteral("on (full)") : QStringLiteral("off"));
    log += QStringLiteral("Table of contents\n  Track  Start     Length    Sector   Sectors\n");
    for (const CdioDisc::TocTrack& track : toc)
        log += QStringLiteral("  %1     %2  %3  %4  %5%6\n")
                   .arg(track.number, 2)
                   .arg(cueTime(track.first), cueTime(track.sectors))
                   .arg(track.first, 7)
                   .arg(track.sectors, 7)
                   .arg(track.audio ? QString() : QStringLiteral("  data"));
    log += QStringLiteral("\nMusicBrainz disc ID: %1\nFreeDB ID: %2\nAccurateRip disc IDs: %3 %4 "
                          "(%5)\n")
               .arg(identity.musicBrainz, identity.freedb, hex8(identity.accurateRip1),
                    hex8(identity.accurateRip2), identity.accurateRipPath());
    if (!accurateRip.isEmpty())
        log += QStringLiteral("AccurateRip database: %1\n").arg(accurateRip);
    log += QStringLiteral("\nAlbum: %1\nArtist: %2\nNames from: %3\n")
               .arg(album, artist, namesFrom.isEmpty() ? QStringLiteral("nowhere") : namesFrom);
    for (const Track& track : tracks) {
        log += QStringLiteral("\nTrack %1\n").arg(track.number, 2, 10, QLatin1Char('0'));
        if (!track.title.isEmpty())
            log += QStringLiteral("  Title: %1\n").arg(track.title);
        if (!track.file.isEmpty())
            log += QStringLiteral("  File: %1\n  CRC32: %2\n  AccurateRip v1: %3\n  "
                                  "AccurateRip v2: %4\n")
                       .arg(track.file, hex8(track.crc32), hex8(track.accurateRipV1),
                            hex8(track.accurateRipV2));
        log += QStringLiteral("  Result: %1\n").arg(track.result);
    }
    // The extra newline leaves a blank line before the checksum line and ends the body with '\n',
    // which checkRipLog() keeps when it cuts the body off before the label.
    const QByteArray body = (log + u'\n').toUtf8();
    return body + ChecksumLabel + sha256(body) + '\n';
}

RipLogCheck checkRipLog(const QByteArray& text) {
    // The last occurrence counts, so the same words quoted earlier in the log do not end the body
    // early.
    const qsizetype line = text.lastIndexOf('\n' + ChecksumLabel);
    if (line < 0)
        return RipLogCheck::NoChecksum;
    // The body keeps the newline, as text() hashed it. The stated sum is read to the end with
    // whitespace trimmed, so a trailing LF or CRLF still matches.
    const QByteArray body = text.left(line + 1);
    const QByteArray stated = text.mid(line + 1 + ChecksumLabel.size()).trimmed();
    return stated == sha256(body) ? RipLogCheck::Intact : RipLogCheck::Edited;
}
