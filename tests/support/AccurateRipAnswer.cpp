/*
 * Builds the byte answer the AccurateRip database gives for one pressing, so tests can feed it to
 * the verifying code without a network.
 */
#include "support/AccurateRipAnswer.h"

#include <QtEndian>

namespace {
void appendLittleEndian(QByteArray& bytes, quint32 value) {
    char at[4];
    qToLittleEndian(value, at);
    bytes.append(at, 4);
}
} // namespace

QByteArray accurateRipPressing(const DiscIdentity& disc, const QList<AccurateRipEntry>& tracks) {
    // A 13-byte header, then 9 bytes per track: two tracks give 31 bytes.
    QByteArray bytes(1, char(disc.trackCount));
    appendLittleEndian(bytes, disc.accurateRip1);
    appendLittleEndian(bytes, disc.accurateRip2);
    // The freedb id is parsed as hex; a string that fails to parse writes 0.
    appendLittleEndian(bytes, disc.freedb.toUInt(nullptr, 16));
    for (const AccurateRipEntry& track : tracks) {
        bytes.append(char(track.confidence));
        appendLittleEndian(bytes, track.sum);
        appendLittleEndian(bytes, 0);
    }
    return bytes;
}
