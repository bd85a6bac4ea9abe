#pragma once

#include "app/FileDialog.h"
#include "app/MessageService.h"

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

    static Services real();
};
