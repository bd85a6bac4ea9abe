/*
 * Builds every panel controller on the window's shared context and services and hands each to
 * controllers_, which owns them. The recorder and ripper controllers also fill the services'
 * initWriter and initRipper hooks when those are still empty, so their start-up work runs through
 * the hooks.
 */
#include "gui/app/Form1.h"
#include "gui/panels/batch/MultiMp3Controller.h"
#include "gui/panels/batch/TagExportController.h"
#include "gui/panels/cd/RecorderController.h"
#include "gui/panels/cd/RipperController.h"
#include "gui/panels/convert/DecoderPanel.h"
#include "gui/panels/convert/EncoderPanel.h"
#include "gui/panels/internet/LinksController.h"
#include "gui/panels/internet/OmbriController.h"
#include "gui/panels/playlist/PlaylistController.h"
#include "gui/panels/single/SingleFileController.h"

// Each panel's handlers live in its controller; the window owns them all.
void Form1::createControllers() {
    controllers_.push_back(std::make_unique<PlaylistController>(context_));
    controllers_.push_back(std::make_unique<DecoderPanel>(context_, *services_.decoder));
    controllers_.push_back(std::make_unique<EncoderPanel>(context_, *services_.encoder));
    controllers_.push_back(std::make_unique<SingleFileController>(context_));
    controllers_.push_back(std::make_unique<MultiMp3Controller>(context_));
    controllers_.push_back(std::make_unique<TagExportController>(context_));
    auto recorder =
        std::make_unique<RecorderController>(context_, *services_.writer, services_.endProgram);
    if (!services_.initWriter)
        services_.initWriter = [panel = recorder.get()] { panel->prepare(); };
    controllers_.push_back(std::move(recorder));
    auto ripper =
        std::make_unique<RipperController>(context_, *services_.cdReader, services_.endProgram);
    if (!services_.initRipper) // a test may have put in its own
        services_.initRipper = [controller = ripper.get()] { controller->initRipper(); };
    controllers_.push_back(std::move(ripper));
    controllers_.push_back(std::make_unique<LinksController>(context_, *services_.urlOpener));
    // The catalogue controller receives the catalogue address by value rather than a service
    // reference.
    controllers_.push_back(std::make_unique<OmbriController>(context_, services_.catalogueAddress));
}
