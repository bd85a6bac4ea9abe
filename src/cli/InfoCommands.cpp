/*
 * Adds the `info` command, which opens each MP3 named, reads its MPEG header fields and tags, and
 * hands one "file" record per input to ItemRunner. The JSON record is always built. The plain text
 * is built only outside JSON mode: the path on the first line, then indented details and the tags.
 */
#include "cli/CommandSet.h"
#include "cli/ItemRunner.h"
#include "cli/TagJson.h"
#include "core/ComponentError.h"
#include "core/tags/Mp3Info.h"

namespace {

// Any value not named by a case, Mono included, ends up as "mono" after the switch.
QString modeName(MpegAudio::Mode mode) {
    switch (mode) {
    case MpegAudio::Mode::Stereo:
        return QStringLiteral("stereo");
    case MpegAudio::Mode::JointStereo:
        return QStringLiteral("joint stereo");
    case MpegAudio::Mode::DualChannel:
        return QStringLiteral("dual channel");
    case MpegAudio::Mode::Mono:
        break;
    }
    return QStringLiteral("mono");
}

QString yesNo(bool flag) {
    return flag ? QStringLiteral("yes") : QStringLiteral("no");
}

QString plainDetails(const Mp3Info& info) {
    return QStringLiteral("%1\n  MPEG layer %2, %3 kbit/s%4, %5 Hz, %6, %7 s\n"
                          "  crc %8, copyright %9, original %10, private %11\n")
               .arg(info.path())
               .arg(info.layer())
               .arg(info.bitRate())
               .arg(info.vbr() ? QStringLiteral(" (VBR average)") : QString())
               .arg(info.sampleFrequency())
               .arg(modeName(info.mode()))
               .arg(info.seconds(), 0, 'f', 1)
               .arg(yesNo(info.errorProtected()), yesNo(info.copyrighted()), yesNo(info.original()),
                    yesNo(info.privateBit())) +
           TagJson::plainTags(info);
}

// The details of one file, for a person or (`json`) for a program.
ItemOutcome describe(const Item& item, bool json) {
    Mp3Info info;
    try {
        // An unreadable or malformed file throws ComponentError. It becomes a BadInput failure for
        // this item alone, and the other items still run.
        info.openFile(item.path, item.status);
    } catch (const ComponentError& e) {
        return ItemOutcome::failed(ExitCode::BadInput, e.reason());
    }
    QJsonObject record{{"type", "file"},
                       {"layer", info.layer()},
                       {"bitrate", info.bitRate()},
                       {"vbr", info.vbr()},
                       {"sampleRate", info.sampleFrequency()},
                       {"mode", modeName(info.mode())},
                       {"seconds", double(qRound64(info.seconds() * 1000)) / 1000},
                       {"crc", info.errorProtected()},
                       {"copyright", info.copyrighted()},
                       {"original", info.original()},
                       {"private", info.privateBit()}};
    TagJson::addTags(record, info);
    // In JSON mode the plain text is left empty, since Console then writes only the object.
    return ItemOutcome::done(record, json ? QString() : plainDetails(info));
}

} // namespace

void addInfoCommands(CommandSet& commands, CLI::App&) {
    auto inputs = std::make_shared<InputOptions>();
    CLI::App* info = commands.addCommand(
        nullptr, "info", "Show the MPEG details and the tags of MP3 files",
        [inputs](Console& console) {
            return ItemRunner(console).run(
                *inputs, [json = console.json()](const Item& item, const ItemRunner::Progress&) {
                    return describe(item, json);
                });
        });
    addInputOptions(info, *inputs, "MP3 files");
}
