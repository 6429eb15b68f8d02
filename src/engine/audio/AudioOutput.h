#pragma once
// Where the runtime's sounds go: the SDL_mixer output in a window, the null output headless and in
// tests. The Audio service is its only caller, on the main thread.
#include <cstdint>

#include "engine/audio/AudioClip.h"
#include "engine/math/Math.h"

namespace engine {

// A playing sound; 0 is never a voice.
using VoiceId = uint64_t;

struct VoiceParams {
  float volume = 1;  // 0..1
  bool loop = false;
  bool spatial = false;  // placed at `position` relative to the listener, else heard flat
  Vec3 position{0, 0, 0};
  bool oneShot = false;  // fire and forget (a clip at a point, a source's one-shot)
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Called at the start of every frame with the frame's number and unscaled delta.
  virtual void BeginFrame(int64_t frame, double unscaledDelta) = 0;
  // Starts the clip; 0 when it cannot (unreadable file, no free channel). While paused the voice
  // starts paused.
  virtual VoiceId Start(const AudioClip& clip, const VoiceParams& params) = 0;
  virtual void Update(VoiceId voice, float volume, bool spatial, const Vec3& position) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
  // Pauses or resumes every voice, including those started while paused.
  virtual void SetPaused(bool paused) = 0;
  virtual void SetListener(const Vec3& position, const Quat& rotation) = 0;
};

}  // namespace engine
