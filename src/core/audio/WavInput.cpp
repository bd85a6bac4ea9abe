/*
 * Opens WAV input through libsndfile's virtual I/O and checks it can become MP3. Cursor serves the
 * I/O calls with pread on a descriptor that nothing here closes, keeping its own position, so
 * another() can open a second independent reader on the same descriptor. open() validates
 * container, sample format, channels and rate. read() and seek() pass every libsndfile result
 * through checked(), which turns an I/O errno or libsndfile error into a ComponentError naming the
 * file.
 */
#include "core/audio/WavInput.h"

#include "core/ComponentError.h"
#include "core/audio/BackgroundJob.h"
#include "core/text/TextDecoding.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// The sample rates MPEG-1, MPEG-2 and MPEG 2.5 define; open() refuses any other.
constexpr int MpegSampleRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

ComponentError unsupported(const QString& name, const QString& why) {
    return ComponentError(QStringLiteral("\"%1\" cannot be encoded: %2").arg(name, why));
}

bool isPcm(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return true;
    default:
        return false;
    }
}
} // namespace

// libsndfile reads through these calls: positioned reads on the shared
// descriptor, from this reader's own position.
struct WavInput::Cursor {
    int descriptor = -1;
    sf_count_t position = 0;
    int error = 0;

    // The file size from fstat, used for SEEK_END and as libsndfile's length; -1 on failure.
    static sf_count_t length(void* self) {
        struct stat status {};
        return fstat(cursor(self).descriptor, &status) == 0 ? status.st_size : -1;
    }
    // Only moves the cursor without touching the descriptor, so an out-of-range position shows up
    // later as a short read.
    static sf_count_t seek(sf_count_t offset, int whence, void* self) {
        Cursor& at = cursor(self);
        const sf_count_t base = whence == SEEK_SET   ? 0
                                : whence == SEEK_CUR ? at.position
                                                     : length(self);
        at.position = base + offset;
        return at.position;
    }
    // Loops because pread may return fewer bytes than asked. It retries on EINTR and stops at end
    // of file or on an error, keeping errno for checked(). The position advances by what was read.
    static sf_count_t read(void* buffer, sf_count_t count, void* self) {
        Cursor& at = cursor(self);
        sf_count_t done = 0;
        while (done < count) {
            const ssize_t got = pread(at.descriptor, static_cast<char*>(buffer) + done,
                                      static_cast<size_t>(count - done), at.position + done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                at.error = errno;
            if (got <= 0)
                break;
            done += got;
        }
        at.position += done;
        return done;
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* self) { return cursor(self).position; }
    static Cursor& cursor(void* self) { return *static_cast<Cursor*>(self); }
};

WavInput::WavInput(int descriptor, QString name)
    : name_(std::move(name)), cursor_(std::make_unique<Cursor>()) {
    cursor_->descriptor = descriptor;
    static SF_VIRTUAL_IO calls{Cursor::length, Cursor::seek, Cursor::read, Cursor::write,
                               Cursor::tell};
    // A failed open leaves file_ null without throwing; open() and another() check it.
    file_ = sf_open_virtual(&calls, SFM_READ, &info_, cursor_.get());
}

// Nulling the other's handle means only this object calls sf_close on it.
WavInput::WavInput(WavInput&& other) noexcept
    : name_(std::move(other.name_)), cursor_(std::move(other.cursor_)),
      file_(std::exchange(other.file_, nullptr)), info_(other.info_) {}

WavInput::~WavInput() {
    if (file_)
        sf_close(file_);
}

WavInput WavInput::open(JobRun& run) {
    WavInput wav(run.source().handle(), run.sourceName());
    const SF_INFO& info = wav.info_;
    if (!wav.file_)
        throw unsupported(wav.name_, QString::fromUtf8(sf_strerror(nullptr)));
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX)
        throw unsupported(wav.name_, QStringLiteral("it is not a WAV file."));
    if (!isPcm(info.format))
        throw unsupported(wav.name_, QStringLiteral("its samples are not 8, 16, 24 or 32-bit "
                                                    "integer or floating-point PCM."));
    if (info.channels != 1 && info.channels != 2)
        throw unsupported(
            wav.name_,
            QStringLiteral("it has %1 channels; MP3 holds one or two.").arg(info.channels));
    if (std::ranges::find(MpegSampleRates, info.samplerate) == std::end(MpegSampleRates))
        throw unsupported(
            wav.name_,
            QStringLiteral("MP3 does not allow its sample rate of %1 Hz.").arg(info.samplerate));
    return wav;
}

// A fresh Cursor at position 0 over the same descriptor reads independently of this one; open()'s
// format checks are not repeated.
WavInput WavInput::another() const {
    WavInput wav(cursor_->descriptor, name_);
    if (!wav.file_)
        throw ComponentError(QStringLiteral("Cannot read \"%1\": %2")
                                 .arg(name_, QString::fromUtf8(sf_strerror(nullptr))));
    return wav;
}

bool WavInput::floatingPoint() const {
    const int samples = info_.format & SF_FORMAT_SUBMASK;
    return samples == SF_FORMAT_FLOAT || samples == SF_FORMAT_DOUBLE;
}

// Fields fill SongTags in the order title, artist, album, date, comment, genre, track number; a
// missing string becomes empty text.
SongTags infoChunkTags(SNDFILE* file) {
    // INFO texts carry no encoding of their own: UTF-8 when they are, else the
    // Windows code page that most writers used.
    const auto text = [file](int field) {
        const char* value = sf_get_string(file, field);
        return value ? decodeText(value).trimmed() : QString();
    };
    return {text(SF_STR_TITLE),   text(SF_STR_ARTIST), text(SF_STR_ALBUM),      text(SF_STR_DATE),
            text(SF_STR_COMMENT), text(SF_STR_GENRE),  text(SF_STR_TRACKNUMBER)};
}

SongTags WavInput::tags() const {
    return infoChunkTags(file_);
}

void WavInput::seek(qint64 frame) {
    // sf_seek returns the frame reached; any other value goes to checked(-1), which always throws,
    // with the recorded I/O or libsndfile error.
    if (sf_seek(file_, frame, SEEK_SET) != frame)
        checked(-1);
}

// Integer samples go to LAME at full precision, scaled to the range of int;
// float samples as they are, so that peaks above full scale are kept, but
// within what LAME can take: a NaN, an infinity or an absurd peak in a damaged
// file would trip its internal assertions and end the program.
int WavInput::read(int* samples, int frames) {
    return checked(sf_readf_int(file_, samples, frames));
}

int WavInput::read(float* samples, int frames) {
    constexpr float Peak = 8.0f; // 18 dB above full scale
    const int got = checked(sf_readf_float(file_, samples, frames));
    // Only the got * channels samples actually read are cleaned: NaN or infinity becomes 0, and
    // others are clamped, so 12.0 becomes 8.0 and -0.5 stays.
    for (float& sample : std::span(samples, static_cast<std::size_t>(got) *
                                                static_cast<std::size_t>(info().channels)))
        sample = std::isfinite(sample) ? std::clamp(sample, -Peak, Peak) : 0.0f;
    return got;
}

int WavInput::checked(sf_count_t got) {
    // A non-negative count counts as success only if neither the Cursor nor libsndfile recorded an
    // error, since a short read also returns a count.
    if (got >= 0 && cursor_->error == 0 && sf_error(file_) == SF_ERR_NO_ERROR)
        return static_cast<int>(got);
    const QString why = cursor_->error != 0 ? QString::fromLocal8Bit(std::strerror(cursor_->error))
                                            : QString::fromUtf8(sf_strerror(file_));
    throw ComponentError(QStringLiteral("Cannot read \"%1\": %2").arg(name_, why));
}
