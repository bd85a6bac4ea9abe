#include "cli/CommandSet.h"
#include "cli/ItemRunner.h"
#include "core/ComponentError.h"
#include "core/tags/Mp3Info.h"

#include <QStringList>

namespace {

ItemOutcome describe(const QString& path) {
    Mp3Info info;
    try {
        info.openFile(path);
    } catch (const ComponentError& e) {
        return ItemOutcome::failed(ExitCode::BadInput, e.reason());
    }
    const QJsonObject json{{"type", "file"},
                           {"layer", info.layer()},
                           {"bitrate", info.bitRate()},
                           {"sampleRate", info.sampleFrequency()},
                           {"crc", info.errorProtected()},
                           {"copyright", info.copyrighted()},
                           {"original", info.original()}};
    const QString plain = QStringLiteral("%1: MPEG layer %2, %3 kbit/s, %4 Hz")
                              .arg(path)
                              .arg(info.layer())
                              .arg(info.bitRate())
                              .arg(info.sampleFrequency());
    return ItemOutcome::done(json, plain);
}

} // namespace

void addInfoCommands(CommandSet& commands, CLI::App&) {
    auto inputs = std::make_shared<InputOptions>();
    CLI::App* info =
        commands.addCommand(nullptr, "info", "Show the MPEG details and the tags of MP3 files",
                            [inputs](Console& console) {
                                return ItemRunner(console).run(
                                    *inputs, [](const Item& item, const ItemRunner::Progress&) {
                                        return describe(item.path);
                                    });
                            });
    addInputOptions(info, *inputs, "MP3 files");
}
