#include "cli/CdCommandSupport.h"

#include "core/ComponentError.h"

ExitCode guarded(Console& console, const QString& path, const std::function<ExitCode()>& command) {
    try {
        return command();
    } catch (const CommandFailure& failure) {
        console.error(path, failure.message);
        return failure.code;
    }
}

CdSource namedSource(const QString& name) {
    try {
        startLibcdio();
        return findCdSource(listCdSources(), name);
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::BadInput, e.reason()};
    }
}

OpenDisc openDisc(const QString& name) {
    const CdSource source = namedSource(name);
    try {
        return {source, std::make_unique<CdioDisc>(source.source, source.image)};
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::Device, e.reason()};
    }
}

QList<CdioDisc::TocTrack> tableOfContents(const CdioDisc& disc) {
    try {
        const QList<CdioDisc::TocTrack> tracks = disc.tracks();
        if (tracks.isEmpty())
            throw CommandFailure{ExitCode::Device, QStringLiteral("The drive holds no disc.")};
        return tracks;
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::Device, e.reason()};
    }
}

QString hex8(quint32 value) {
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

QString textAt(const QList<QString>& texts, int track) {
    return texts.value(track - 1);
}
