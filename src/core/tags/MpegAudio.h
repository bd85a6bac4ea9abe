#pragma once

#include <QtGlobal>
#include <optional>

class QIODevice;

// The start of the MPEG audio in a file, which is what makes it an MP3.
struct MpegAudio {
    qint64 offset = 0;      // of the first frame
    int layer = 0;          // 1 to 3
    int bitRate = 0;        // nominal, of the first frame, kbit/s
    int averageBitRate = 0; // kbit/s, from a Xing or VBRI header; 0 for a constant rate
    int sampleRate = 0;     // Hz
    bool errorProtected = false;
    bool copyrighted = false;
    bool original = false;
    bool mono = false;
};

// The one test of "is an MP3" for every component: the first MPEG audio
// frame, searched for in at most the first 1 MiB after an ID3v2 tag (a large
// file that is not an MP3 is never read through), and confirmed by the two
// frames that follow it or by the end of the file. Nothing when there is none.
// Reads `file` from its start; its position afterwards is unspecified.
std::optional<MpegAudio> findMpegAudio(QIODevice& file);
