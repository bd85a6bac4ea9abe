/*
 * Runs an MP3-to-WAV decode on a BackgroundJob. decode() reads frames from Mp3Samples into a
 * WavWriter, reports each MPEG frame number as progress, and returns a note when the source ends
 * damaged. The job's worker stores that note under noteMutex_, and completionNote() reads it from
 * the owner's side.
 */
#include "core/audio/Mpg123Decoder.h"

#include "core/ComponentError.h"
#include "core/audio/Mp3Samples.h"
#include "core/audio/WavWriter.h"

#include <cmath>

namespace {
QString damagedEndNote(qint64 samples, long rate) {
    // Rounds to a tenth of a second: 463050 samples at 44100 Hz give 10.5, and 30.0 prints as 30.
    const double seconds = std::round(double(samples) / double(rate) * 10) / 10;
    return QStringLiteral("The end of the file is damaged; %1 seconds were converted.")
        .arg(QString::number(seconds));
}

// Decodes the run's source into its output; returns the completion note.
QString decode(JobRun& run) {
    Mp3Samples mp3(run.source(), run.sourceName());
    // The total is libmpg123's frame estimate, which matches the MPEG frame numbers passed to
    // report().
    run.setTotal(mp3.frameEstimate());
    WavWriter wav(run.output(), mp3.rate(), mp3.channels(), SongTags::readMp3(run.sourceName()));
    while (!run.stopRequested()) {
        const std::optional<Mp3Samples::Frame> frame = mp3.next();
        if (!frame)
            break;
        if (!wav.append(frame->bytes.data(), static_cast<qint64>(frame->bytes.size())))
            throw ComponentError(
                QStringLiteral("\"%1\" is too long for a WAV file, which holds at most 4 GB.")
                    .arg(run.sourceName()));
        run.report(frame->number);
    }
    // The WAV is finished whether the loop ended by a stop request, the end of the audio or a
    // frame that did not decode.
    wav.finish();
    if (mp3.sampleFrames() == 0)
        throw ComponentError(QStringLiteral("\"%1\" is not an MP3 file.").arg(run.sourceName()));
    // A stopped decode gets no note, since damagedEnd() only describes where decoding itself
    // ended.
    if (!run.stopRequested() && mp3.damagedEnd())
        return damagedEndNote(mp3.sampleFrames(), mp3.rate());
    return {};
}
} // namespace

Mpg123Decoder::Mpg123Decoder(QObject* parent)
    : Mp3Play(parent), job_(*this, [this](JobRun& run) { setCompletionNote(decode(run)); },
                            {[this](int position) { emit decodeProgress(position); },
                             [this](const QString& reason) { emit failed(reason); }}) {}

void Mpg123Decoder::setFiles(const QString& source, const QString& target) {
    job_.setFiles(source, target);
}

void Mpg123Decoder::startDecoding() {
    job_.start();
}

int Mpg123Decoder::progressTotal() const {
    return job_.total();
}

QString Mpg123Decoder::completionNote() const {
    const std::scoped_lock lock(noteMutex_);
    return completionNote_;
}

void Mpg123Decoder::setCompletionNote(const QString& note) {
    const std::scoped_lock lock(noteMutex_);
    completionNote_ = note;
}
