#pragma once
// Plays a sound through its group's volume: a random clip of `randomClips` (or the clip already on the
// object's sound source), either on that source or once at the object's position. On a source it keeps
// the source's volume at the group's volume every frame, so level changes reach sounds already playing.
//
// When created it takes (or adds) its object's sound source and stops it, plays if playOnAwake, then
// counts as awake; it plays again on every later enabling if playOnEnable. The enabling that directly
// follows creation does not play, so both switches together play once at creation.
#include <vector>

#include "engine/audio/AudioClipRef.h"
#include "engine/audio/AudioSource.h"
#include "game/audio/AudioComponent.h"

namespace game {

ARENA_ENUM(PlayMode, PlayClipAtAudioSource = 0, PlayClipAtPoint = 1)

class AudioSourceSetter : public AudioComponent {
 public:
  PlayMode playMode = PlayMode::PlayClipAtAudioSource;
  bool playOnAwake = true;
  bool playOnEnable = false;
  std::vector<engine::AudioClipRef> randomClips;
  bool isAwaken = false;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Update() override;

  void Play();
  engine::AudioSource* cachedSource() const { return cachedSource_.Get(); }

 private:
  float Volume() const;

  engine::Ref<engine::AudioSource> cachedSource_;
  bool enableFollowsAwake_ = false;
};

}  // namespace game
