// AccurateRip database answers of any bytes: read for a disc whose numbers
// are those of the answer's first header (so that whole answers get past
// it), then every track's verdict.
#include "FuzzSupport.h"
#include "core/ComponentError.h"
#include "core/cd/AccurateRipDatabase.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFuzzApplication();
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    DiscIdentity disc;
    if (answer.size() >= 13) {
        disc.trackCount = quint8(answer[0]);
        disc.accurateRip1 = qFromLittleEndian<quint32>(answer.constData() + 1);
        disc.accurateRip2 = qFromLittleEndian<quint32>(answer.constData() + 5);
        disc.freedb = QStringLiteral("%1").arg(qFromLittleEndian<quint32>(answer.constData() + 9),
                                               8, 16, QLatin1Char('0'));
    }
    try {
        const AccurateRipResults results(answer, disc);
        for (int track = 0; track <= disc.trackCount + 1; ++track)
            results.verdict(track, 0, quint32(track)).text();
    } catch (const ComponentError&) {
    }
    return 0;
}
