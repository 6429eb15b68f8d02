#pragma once
// The output of a window: SDL_mixer on the default audio device (WAV and OGG clips, positional
// panning and distance fading relative to the listener). It opens SDL's audio subsystem itself, so
// the window may or may not have initialised it.
#include <memory>
#include <string>

#include "engine/audio/AudioOutput.h"

namespace engine {

// Opens the default device; nullptr with `error` when there is none (keep the null output then).
std::unique_ptr<AudioOutput> OpenSdlMixerOutput(std::string& error);

}  // namespace engine
