#pragma once

#include <QtGlobal>
#include <optional>

class QIODevice;

// The MPEG audio of a file, which is what makes it an MP3.
struct MpegAudio {
    qint64 offset = 0; // of the first frame, an information frame included
    qint64 end = 0;    // where the audio ends: before an ID3v1 tag, else at the end of the file
    int layer = 0;     // 1 to 3
    int bitRate = 0;   // kbit/s: nominal, or measured from a free-format frame's length
    int averageBitRate = 0; // kbit/s, from a Xing or VBRI header; 0 for a constant rate
    int sampleRate = 0;     // Hz
    enum class Mode { Stereo, JointStereo, DualChannel, Mono } mode = Mode::Stereo;
    bool errorProtected = false;
    bool copyrighted = false;
    bool original = false;
    bool privateBit = false;
    // The playing time: from the frame count of an information frame, else
    // from the length of the audio at the first frame's bit rate.
    double seconds = 0;
};

// The one test of "is an MP3" for every component: a file is one when it
// holds a complete frame of audio that libmpg123 decodes. The first frame is
// searched for in at most the first 1 MiB after an ID3v2 tag (a large file
// that is not an MP3 is never read through) and confirmed, as libmpg123
// confirms it, by the header of the frame that follows; a second following
// header guards against false frames in noise where the audio does not end
// before it. An information frame (Xing, Info, VBRI) is not audio: a complete
// audio frame must follow it. The header values are those of the first audio
// frame. Nothing when there is none. Reads `file` from its start; its
// position afterwards is unspecified.
std::optional<MpegAudio> findMpegAudio(QIODevice& file);
