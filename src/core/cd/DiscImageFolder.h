#pragma once

#include <QString>

// The folder of CUE/BIN disc images: the recorder writes its images there and
// the reader lists every *.cue in it as a drive. The setting "cd/imageFolder",
// else the user's music folder + "/Quelta Pro discs".
QString discImageFolder();
