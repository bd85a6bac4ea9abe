#pragma once

#include "core/audio/ChunkPlan.h"

class JobRun;
class LameInstance;
class WavInput;

// Encodes the source of `run` with one LAME instance per chunk of `plan`, on
// this thread and one helper thread, into a stream that decodes exactly as
// the serial encode does, from the output's current position on. `first` is the instance for the
// first chunk; the others are made here before any encoding starts. Returns early when the run is
// stopped; false when two chunks found no seam, which leaves the output to be written again.
bool encodeInChunks(JobRun& run, const WavInput& wav, LameInstance first, const ChunkPlan& plan);
