#include "core/cd/TrackRip.h"

#include "core/ComponentError.h"
#include "core/audio/WavWriter.h"

#include <QSaveFile>

bool ripTrackToWav(const CdioDisc& disc, const CdioDisc::Track& track, const QString& path,
                   bool verify, const std::stop_token& stop,
                   const std::function<void(int sectorsDone)>& sectorsDone) {
    // Renaming the finished WAV over the image would lose the image.
    if (disc.isImageFile(path))
        throw ComponentError(QStringLiteral("\"%1\" belongs to the disc image being read; choose "
                                            "another WAV file.")
                                 .arg(path));
    QSaveFile output(path);
    const auto writeFailure = [&] {
        return ComponentError(
            QStringLiteral("Cannot write \"%1\": %2").arg(path, output.errorString()));
    };
    if (!output.open(QIODevice::WriteOnly))
        throw writeFailure();
    WavWriter wav(output, 44100, 2);
    int done = 0;
    disc.readTrack(track, verify, stop, [&](const char* samples, int count) {
        if (!wav.append(samples, qint64{count} * CdioDisc::SectorBytes) ||
            output.error() != QFileDevice::NoError)
            throw writeFailure();
        done += count;
        sectorsDone(done);
    });
    if (stop.stop_requested())
        return false; // the temporary file goes with `output`
    wav.finish();
    if (!output.commit())
        throw writeFailure();
    return true;
}
