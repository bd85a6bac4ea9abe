#pragma once

#include "core/audio/LameEncoder.h"
#include "core/audio/Mpg123Decoder.h"
#include "core/cd/AudioCdWriter.h"
#include "core/cd/CdioReader.h"
#include "core/net/Catalogue.h"
#include "gui/app/FileDialog.h"
#include "gui/app/MessageService.h"
#include "gui/app/UrlOpener.h"

#include <QCoreApplication>
#include <functional>
#include <memory>

// Everything the window uses that is not its own: the person behind the file
// dialogs and message boxes, and the hooks that prepare the CD panels.
// main() hands in the real ones; tests hand in scripted stand-ins.
struct Services {
    std::unique_ptr<FileChooser> fileChooser;
    std::unique_ptr<MessageService> messages;
    std::function<void()> initRipper; // run on every click of "CD Ripper"
    std::function<void()> initWriter; // run on every click of "CD Recorder"
    // The conversion components: real ones unless a test puts in scripted ones.
    std::unique_ptr<Mp3Play> decoder = std::make_unique<Mpg123Decoder>();
    std::unique_ptr<Mp3Enc> encoder = std::make_unique<LameEncoder>();
    // The CD writer: the machine's recorders and the disc-image recorder.
    std::unique_ptr<ACDWRITE> writer = std::make_unique<AudioCdWriter>();
    // Ends the program when the CD access layer cannot start: the event loop
    // ends, so no further handler runs, and closing the window stops running
    // work without leaving half-written files. Tests record the call instead.
    std::function<void()> endProgram = [] { QCoreApplication::exit(1); };
    // The CD reader: drives and disc images.
    std::unique_ptr<ACD> cdReader = std::make_unique<CdioReader>();
    // The browser behind the link directory, and where the catalogue comes from.
    std::unique_ptr<UrlOpener> urlOpener = std::make_unique<DesktopUrlOpener>();
    QString catalogueAddress = Catalogue::address();

    static Services real();
};
