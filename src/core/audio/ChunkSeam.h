#pragma once

#include "core/audio/Mp3Frames.h"

#include <optional>

// Where the frames of a chunk's encoder take over from those of the encoder
// before it. Both encoded the overlap [later.first(), later.first() + overlap);
// frames before the seam come from `earlier`, the seam frame and those after
// it from `later`.
//
// The seam is the last frame of the overlap (from its sixth on, so that every
// reservoir lies within the frames held) that decodes alike in both runs and
// takes as much from the bit reservoir in both (main_data_begin M = R): there
// both encoders are in the same state, so the later one goes on writing what
// the earlier one would have. The same holds for each frame after it whose
// main data begins before the seam frame, so that the bytes before the seam
// hold what every frame from the seam on expects there. A frame with M < R would fit (Layer III
// points back only) and can be made to decode alike by copying its reservoir over, but the later
// encoder, having less reservoir, then allocates bits differently some frames on: such seams do not
// decode as a serial encode. None when the encoders did not meet in the overlap.
std::optional<qint64> findSeam(const FrameRun& earlier, const FrameRun& later, int overlap);
