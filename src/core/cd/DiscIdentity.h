#pragma once

#include <QList>
#include <QString>

// A disc's table of contents as the identity schemes take it: each track's
// first sector and the lead-out, counted from the start of the program area
// (the 150 sectors of the lead-in not included), and which tracks hold data.
struct DiscToc {
    int firstTrack = 1;
    QList<int> starts;
    int leadOut = 0;
    QList<bool> data{}; // per track; empty when every track is audio
};

class CdioDisc;
// The table of contents of an opened disc; throws a ComponentError when it
// cannot be read.
DiscToc discTocOf(const CdioDisc& disc);

// Who a disc is: its MusicBrainz disc ID and FreeDB ID (from libdiscid) and
// its two AccurateRip disc numbers: the sum of the track starts and the
// lead-out, and the sum of each start (at least 1) times its track number
// and the lead-out times the track count + 1.
// On an Enhanced CD (audio, then a data track in a session of its own) each
// scheme counts differently: MusicBrainz takes the audio tracks alone, ending
// 11,400 sectors (the session gap) before the data track; FreeDB takes every
// track and the true lead-out; AccurateRip sums the audio tracks' starts and
// the true lead-out, and counts the audio tracks.
struct DiscIdentity {
    QString musicBrainz;
    QString freedb; // 8 hexadecimal digits
    QString submissionUrl;
    quint32 accurateRip1 = 0;
    quint32 accurateRip2 = 0;
    int trackCount = 0; // the audio tracks

    // "1/2/3/dBAR-NNN-id1-id2-freedb.bin": where the AccurateRip database
    // keeps the disc's results, under its address.
    QString accurateRipPath() const;
};

// A disc ID or a checksum as written: 8 hexadecimal digits.
QString hex8(quint32 value);

// Throws a ComponentError when the table cannot be a disc's (no track, more
// than 99, starts out of order or past the lead-out).
DiscIdentity identifyDisc(const DiscToc& toc);
