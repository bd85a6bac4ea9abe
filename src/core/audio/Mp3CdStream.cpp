/*
 * Decodes an MP3 file, on demand, into 44.1 kHz 16-bit stereo samples. read asks decodeMore for
 * MPEG frames until pending_ holds enough samples. decodeMore decodes one frame, converts its rate
 * when needed and doubles mono through stereoFrom. At the end of the audio it trims or pads
 * pending_ so the total reaches exactly cdFrames. produced_ counts the frames added and taken_
 * marks how far read has consumed pending_.
 */
#include "core/audio/Mp3CdStream.h"

#include "core/RegularFile.h"

#include <QtEndian>

struct Mp3CdStream::Opened {
    std::unique_ptr<QFile> file;
    std::unique_ptr<Mp3Samples> mp3;
};

Mp3CdStream::Opened Mp3CdStream::open(const QString& path) {
    // The QFile lives on the heap, so the object Mp3Samples was given keeps its address when
    // Opened is moved into the members.
    auto file = std::make_unique<QFile>(path);
    openRegularFile(*file);
    auto mp3 = std::make_unique<Mp3Samples>(*file, path);
    return {std::move(file), std::move(mp3)};
}

Mp3CdStream::Mp3CdStream(const QString& path) : Mp3CdStream(open(path)) {}

Mp3CdStream::Mp3CdStream(Opened opened)
    : file_(std::move(opened.file)), mp3_(std::move(opened.mp3)) {
    if (mp3_->rate() != CdRate)
        converter_ = std::make_unique<SampleRateConverter>(mp3_->rate(), CdRate, mp3_->channels());
}

qint64 Mp3CdStream::countCdFrames(const QString& path) {
    const Opened opened = open(path);
    // Every frame is decoded and discarded only to make sampleFrames() final.
    while (opened.mp3->next()) {
    }
    return cdFrames(opened.mp3->sampleFrames(), opened.mp3->rate());
}

qint64 Mp3CdStream::cdFrames(qint64 frames, int rate) {
    // This rounds to the nearest frame: 1000 frames at 48000 Hz give (44100000 + 24000) / 48000 =
    // 919.
    return (frames * CdRate + rate / 2) / rate;
}

qint64 Mp3CdStream::read(char* buffer, qint64 frames) {
    // pending_ holds two samples per CD frame, so `frames` frames need frames * 2 samples.
    while (pending_.size() - taken_ < std::size_t(frames) * 2 && decodeMore()) {
    }
    const qint64 got = std::min<qint64>(frames, qint64(pending_.size() - taken_) / 2);
    qToLittleEndian<qint16>(pending_.data() + taken_, got * 2, buffer);
    taken_ += std::size_t(got) * 2;
    // Once everything has been read the buffer is reset, so it does not grow across reads.
    if (taken_ == pending_.size()) {
        pending_.clear();
        taken_ = 0;
    }
    return got;
}

// Decodes the next MPEG frame into pending_; false once the audio has ended
// and all it gives is pending.
bool Mp3CdStream::decodeMore() {
    // After the end, false is what lets read return a short or zero count.
    if (ended_)
        return false;
    const std::size_t first = pending_.size();
    if (const std::optional<Mp3Samples::Frame> frame = mp3_->next()) {
        decoded_.resize(frame->bytes.size() / 2);
        qFromLittleEndian<qint16>(frame->bytes.data(), qsizetype(decoded_.size()), decoded_.data());
        if (converter_)
            converter_->convert(decoded_, pending_);
        else
            pending_.insert(pending_.end(), decoded_.begin(), decoded_.end());
        stereoFrom(first);
        return true;
    }
    ended_ = true;
    if (converter_)
        converter_->finish(pending_);
    stereoFrom(first);
    // The converter's output ends within a few samples of the exact length.
    const qint64 excess = produced_ - cdFrames(mp3_->sampleFrames(), mp3_->rate());
    const auto left = qint64(pending_.size() - taken_) / 2;
    pending_.resize(taken_ + std::size_t(std::max<qint64>(left - excess, 0)) * 2, 0);
    produced_ -= excess;
    return true;
}

// Turns the samples appended from `first` on into stereo frames.
void Mp3CdStream::stereoFrom(std::size_t first) {
    if (mp3_->channels() == 1) {
        pending_.resize(first + (pending_.size() - first) * 2);
        // The loop walks backwards so that each mono sample is copied into its pair before an
        // earlier write can overwrite it. With [a, b] from index 0, b fills indices 2 and 3 first,
        // then a fills 0 and 1.
        for (std::size_t i = pending_.size(); i > first; i -= 2)
            pending_[i - 1] = pending_[i - 2] = pending_[first + (i - first) / 2 - 1];
    }
    // This counts stereo frames, two samples each, including the silence that the converter's
    // finish step adds.
    produced_ += qint64(pending_.size() - first) / 2;
}
