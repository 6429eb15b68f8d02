#include "game/audio/AudioSourceSetter.h"

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/audio/AudioManager.h"

namespace game {

ARENA_REGISTER_COMPONENT(AudioSourceSetter);

void AudioSourceSetter::VisitFields(engine::FieldVisitor& v) {
  AudioComponent::VisitFields(v);
  ARENA_FIELD(v, playMode);
  ARENA_FIELD(v, playOnAwake);
  ARENA_FIELD(v, playOnEnable);
  ARENA_FIELD(v, randomClips);
}

void AudioSourceSetter::Awake() {
  if (playMode == PlayMode::PlayClipAtAudioSource) {
    auto* source = gameObject().GetComponent<engine::AudioSource>();
    if (!source) source = gameObject().AddComponent<engine::AudioSource>();
    // The setter decides when the source plays, also for a source that wakes after it.
    source->playOnAwake = false;
    source->Stop();
    cachedSource_ = source;
  }
  if (playOnAwake) Play();
  isAwaken = true;
  // An enabled component is enabled right after it wakes; that enabling belongs to its creation.
  enableFollowsAwake_ = enabled();
}

void AudioSourceSetter::OnEnable() {
  if (enableFollowsAwake_) {
    enableFollowsAwake_ = false;
    return;
  }
  if (playOnEnable && isAwaken) Play();
}

void AudioSourceSetter::Update() {
  if (playMode != PlayMode::PlayClipAtAudioSource) return;
  if (auto* source = cachedSource_.Get()) source->volume = Volume();
}

float AudioSourceSetter::Volume() const {
  // Without a manager there is no group to follow; the sound plays at full volume, like the
  // sound-effect helpers.
  const AudioManager* m = AudioManager::Singleton();
  return m ? m->GetVolumeLevel(SettingId()) : 1.f;
}

void AudioSourceSetter::Play() {
  std::shared_ptr<const engine::AudioClip> clip;
  if (!randomClips.empty()) {
    const int index = world().random().Range(0, static_cast<int>(randomClips.size()));
    clip = randomClips[static_cast<size_t>(index)].Share();
  }
  engine::AudioSource* source = cachedSource_.Get();
  if (!clip && source) clip = source->clip.Share();
  if (!clip) return;
  const float volume = Volume();
  if (playMode == PlayMode::PlayClipAtPoint) {
    world().Service<engine::Audio>().PlayClipAtPoint(*clip, transform().position(), volume);
    return;
  }
  if (!source) return;
  source->clip = engine::AudioClipRef(clip);
  source->volume = volume;
  source->Play();
}

}  // namespace game
