#include "app/Form1.h"
#include "playlist/PlaylistController.h"

// Each panel's handlers live in its controller; the window owns them all.
void Form1::createControllers() {
    controllers_.push_back(std::make_unique<PlaylistController>(context_));
}
