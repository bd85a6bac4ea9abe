#include "cli/CommandSet.h"
#include "cli/Interrupt.h"
#include "cli/ItemRunner.h"
#include "cli/LocalLoop.h"
#include "core/audio/LameEncoder.h"
#include "core/audio/Mpg123Decoder.h"
#include "core/tags/Mp3Info.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <functional>
#include <optional>

namespace {

struct ConvertOptions {
    InputOptions inputs;
    OutputOptions outputs;
    int kbps = LameEncoder::DefaultBitRate;
};

// How one conversion component ended.
struct Ending {
    bool complete = false;
    QString failure;
};

// Drives an asynchronous conversion component on this thread until it ends:
// its progress goes to `progress`; a stop request (SIGINT, SIGTERM) ends the
// wait, and destroying the component then discards its unfinished output.
template <class Component, class Signal, class Total>
Ending awaitEnd(Component& component, Signal progressSignal, Total total,
                const ItemRunner::Progress& progress) {
    Ending ending;
    QEventLoop loop;
    QObject::connect(&component, progressSignal, &loop, [&](int position) {
        const int all = (component.*total)();
        if (position < all)
            return progress(double(position) / all);
        ending.complete = true;
        loop.quit();
    });
    QObject::connect(&component, &Component::failed, &loop, [&](const QString& reason) {
        ending.failure = reason;
        loop.quit();
    });
    runUntilQuitOrInterrupted(loop);
    return ending;
}

// Why the output cannot be written where it should go, or nothing.
std::optional<QString> unwritableOutput(const QString& output) {
    const QFileInfo folder(QFileInfo(output).absolutePath());
    if (folder.isDir() && folder.isWritable())
        return std::nullopt;
    return QStringLiteral("Cannot write \"%1\": the folder \"%2\" %3.")
        .arg(output, QDir::toNativeSeparators(folder.filePath()),
             folder.isDir() ? QStringLiteral("is not writable") : QStringLiteral("does not exist"));
}

ItemOutcome converted(const Item& item, const QString& note = {}) {
    QJsonObject json{{"type", "file"}, {"output", item.output}};
    QString plain = QStringLiteral("%1 -> %2").arg(item.path, item.output);
    if (!note.isEmpty()) {
        json.insert("note", note);
        plain += QStringLiteral(" (") + note + QLatin1Char(')');
    }
    return ItemOutcome::done(json, plain);
}

// Runs `component` from `item.path` to `item.output`; `remark` gives what to
// say about a finished file, if anything.
template <class Component, class Start, class Signal, class Total>
ItemOutcome convert(const Item& item, const ItemRunner::Progress& progress, Component& component,
                    Start start, Signal progressSignal, Total total,
                    const std::function<QString()>& remark) {
    if (const auto why = unwritableOutput(item.output))
        return ItemOutcome::failed(ExitCode::SomeFailed, *why);
    component.setFiles(item.path, item.output);
    (component.*start)();
    const Ending ending = awaitEnd(component, progressSignal, total, progress);
    if (Interrupt::requested())
        return ItemOutcome::failed(ExitCode::Interrupted,
                                   QStringLiteral("Stopped; %1 was not written.").arg(item.output));
    if (!ending.complete)
        return ItemOutcome::failed(ExitCode::BadInput, ending.failure);
    return converted(item, remark());
}

ItemOutcome decode(const Item& item, const ItemRunner::Progress& progress) {
    Mpg123Decoder decoder;
    return convert(item, progress, decoder, &Mpg123Decoder::startDecoding, &Mp3Play::decodeProgress,
                   &Mp3Play::progressTotal, [&decoder] { return decoder.completionNote(); });
}

// LAME takes the bit rate nearest to the one asked for that the sample rate
// allows; say so when that is another.
QString bitRateNote(const QString& mp3, int kbps) {
    Mp3Info written;
    written.openFile(mp3);
    if (written.bitRate() == kbps)
        return {};
    return QStringLiteral("written at %1 kbit/s, the nearest to %2 that its sample rate allows")
        .arg(written.bitRate())
        .arg(kbps);
}

ItemOutcome encode(const Item& item, const ItemRunner::Progress& progress, int kbps) {
    // The runner gives an item one core while more items than jobs are left,
    // all it can have when it is the last: chunks only then.
    ChunkOptions chunking;
    chunking.cores = item.cores;
    LameEncoder encoder(nullptr, chunking, kbps);
    return convert(item, progress, encoder, &LameEncoder::startEncoding, &Mp3Enc::encodeProgress,
                   &Mp3Enc::frameCount, [&] { return bitRateNote(item.output, kbps); });
}

// A dry run is the runner's plan: what would be written, and nothing made.
void addDryRun(CLI::App* command, ConvertOptions& options) {
    command->add_flag("-n,--dry-run", options.inputs.plan,
                      "Print what would be written; write nothing (as --plan)");
}

} // namespace

void addConvertCommands(CommandSet& commands, CLI::App&) {
    auto decoding = std::make_shared<ConvertOptions>();
    CLI::App* decodeCommand = commands.addCommand(
        nullptr, "decode", "Decode MP3 files to 16-bit WAV files, their tags kept as LIST/INFO",
        [decoding](Console& console) {
            return ItemRunner(console).run(
                decoding->inputs, decoding->outputs, QStringLiteral(".wav"),
                [](const Item& item, const ItemRunner::Progress& progress) {
                    return decode(item, progress);
                });
        });
    addInputOptions(decodeCommand, decoding->inputs, "MP3 files");
    addOutputOptions(decodeCommand, decoding->outputs);
    addTemplateOption(decodeCommand, decoding->outputs);
    addDryRun(decodeCommand, *decoding);

    auto encoding = std::make_shared<ConvertOptions>();
    CLI::App* encodeCommand = commands.addCommand(
        nullptr, "encode",
        "Encode WAV files to CBR MP3 files, their LIST/INFO kept as ID3v1 and ID3v2.4 tags",
        [encoding](Console& console) {
            return ItemRunner(console).run(
                encoding->inputs, encoding->outputs, QStringLiteral(".mp3"),
                [kbps = encoding->kbps](const Item& item, const ItemRunner::Progress& progress) {
                    return encode(item, progress, kbps);
                });
        });
    addInputOptions(encodeCommand, encoding->inputs, "WAV files");
    addOutputOptions(encodeCommand, encoding->outputs);
    addTemplateOption(encodeCommand, encoding->outputs);
    addDryRun(encodeCommand, *encoding);
    encodeCommand->add_option("-b,--bitrate", encoding->kbps, "Bit rate in kbit/s (default 128)")
        ->check(CLI::IsMember(LameEncoder::BitRates));
}
