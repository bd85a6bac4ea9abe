#pragma once

#include "core/cd/CdioDisc.h"
#include "core/cd/DiscIdentity.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A plain-text log of a rip that a person can check: the program, the drive,
// its read offset and whether paranoia was on, the table of contents, the
// disc IDs, what the AccurateRip database said of the disc, the names and
// where they came from, and per track its title, file, CRC32, AccurateRip
// sums and verification.
// Its last line is the SHA-256 of all the text before it, so that a log
// edited afterwards can be told from one as written.
struct RipLog {
    struct Track {
        int number;
        QString file; // empty when the track was not written
        quint32 crc32 = 0;
        quint32 accurateRipV1 = 0;
        quint32 accurateRipV2 = 0;
        QString result; // "not verified", or what went wrong
        QString title;
    };

    QString program; // "Quelta Pro 1.0.0"
    QString drive;
    int offset = 0; // samples
    bool paranoia = false;
    QList<CdioDisc::TocTrack> toc;
    DiscIdentity identity;
    QString accurateRip; // what its database said of the disc; empty when not asked
    QString album;
    QString artist;
    QString namesFrom; // "CD-TEXT", "MusicBrainz release <id>", ...
    QList<Track> tracks;

    // The log's text, its checksum line last (UTF-8, LF line ends).
    QByteArray text() const;
};

enum class RipLogCheck { Intact, Edited, NoChecksum };
// Whether `text` ends with the checksum of what comes before it.
RipLogCheck checkRipLog(const QByteArray& text);
