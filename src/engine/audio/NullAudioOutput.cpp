/*
 * Simulates playback with a countdown per voice instead of a device. Start logs the request in
 * played_ and adds a voice holding the clip's duration; BeginFrame counts it down and removes it
 * at zero, which is what IsPlaying reports.
 */
#include "engine/audio/NullAudioOutput.h"

namespace engine {

void NullAudioOutput::BeginFrame(int64_t frame, double unscaledDelta) {
  frame_ = frame;
  // The frame number still advances while paused, but voices keep their remaining time.
  if (paused_) return;
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    // A 0.5 s clip at 0.2 s a frame ends on the third call. A clip of duration 0 ends on the first
    // unpaused one, while a looping voice lasts until Stop.
    if (!v.loop) v.remaining -= unscaledDelta;
    if (!v.loop && v.remaining <= 0)
      it = voices_.erase(it);
    else
      ++it;
  }
}

VoiceId NullAudioOutput::Start(const AudioClip& clip, const VoiceParams& params) {
  played_.push_back({clip.name, params.volume, params.loop, params.spatial, params.oneShot, params.position,
                     frame_, paused_});
  const VoiceId id = next_++;
  voices_[id] = Voice{clip.duration, params.loop, params.volume, params.spatial, params.position};
  return id;
}

void NullAudioOutput::Update(VoiceId voice, float volume, bool spatial, const Vec3& position) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  it->second.volume = volume;
  it->second.spatial = spatial;
  it->second.position = position;
}

void NullAudioOutput::Stop(VoiceId voice) {
  voices_.erase(voice);
}

bool NullAudioOutput::IsPlaying(VoiceId voice) const {
  return voices_.count(voice) > 0;
}

float NullAudioOutput::VoiceVolume(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? -1.f : it->second.volume;
}

void NullAudioOutput::SetListener(const Vec3& position, const Quat&) {
  listenerPosition_ = position;
}

}  // namespace engine
