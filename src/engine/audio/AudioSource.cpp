/*
 * Plays one restartable main voice plus any number of overlapping one-shots, holding just their
 * ids. Play and PlayOneShot start voices through Audio and have the source tracked; Audio then
 * calls Refresh to push the current volume and position and to forget voices that have ended. Stop
 * ends both kinds.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace engine {

ARENA_REGISTER_COMPONENT(AudioSource);

void AudioSource::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, clip);
  ARENA_FIELD(v, volume);
  ARENA_FIELD(v, loop);
  ARENA_FIELD(v, playOnAwake);
  ARENA_FIELD(v, spatial);
}

void AudioSource::Awake() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  Stop();
}
void AudioSource::OnDestroy() {
  Stop();
}

void AudioSource::Play() {
  auto& audio = world().Service<Audio>();
  // The old voice ends even if no clip is found below, so a failed Play leaves the main voice
  // silent.
  if (voice_) audio.output().Stop(voice_);
  voice_ = 0;
  const AudioClip* c = clip.Get();
  if (!c) return;
  VoiceParams p;
  p.volume = std::clamp(volume, 0.f, 1.f);
  p.loop = loop;
  p.spatial = spatial;
  p.position = transform().position();
  voice_ = audio.StartVoice(*c, p);
  if (voice_) audio.Track(this);
}

void AudioSource::Stop() {
  // Stopping during teardown must not bring the Audio service back to life.
  auto* audio = world().FindService<Audio>();
  if (!audio) return;
  if (voice_) audio->output().Stop(voice_);
  for (auto& s : oneShots_) audio->output().Stop(s.voice);
  voice_ = 0;
  oneShots_.clear();
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
  auto& audio = world().Service<Audio>();
  VoiceParams p;
  // The product is clamped, not the factors: volume 0.5 at scale 3 gives 1. The unclamped scale is
  // kept, so Refresh can apply it to a later volume.
  p.volume = std::clamp(volume * volumeScale, 0.f, 1.f);
  p.spatial = spatial;
  p.position = transform().position();
  p.oneShot = true;
  if (VoiceId id = audio.StartVoice(oneShot, p)) {
    oneShots_.push_back({id, volumeScale});
    audio.Track(this);
  }
}

bool AudioSource::isPlaying() const {
  if (!voice_) return false;
  auto* audio = world().FindService<Audio>();
  return audio && audio->output().IsPlaying(voice_);
}

bool AudioSource::Refresh(AudioOutput& out) {
  const Vec3 pos = transform().position();
  // Ended voices are forgotten before the updates, so the result counts just those still playing.
  // Returning false takes the source off Audio's tracked list.
  if (voice_ && !out.IsPlaying(voice_)) voice_ = 0;
  if (voice_) out.Update(voice_, std::clamp(volume, 0.f, 1.f), spatial, pos);
  std::erase_if(oneShots_, [&out](const OneShot& s) { return !out.IsPlaying(s.voice); });
  for (auto& s : oneShots_) out.Update(s.voice, std::clamp(volume * s.scale, 0.f, 1.f), spatial, pos);
  return voice_ != 0 || !oneShots_.empty();
}

}  // namespace engine
