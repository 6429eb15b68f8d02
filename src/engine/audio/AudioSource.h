#pragma once
// A sound source on an object: plays its clip (or one-shot clips) through the runtime's Audio, at its
// object's position when `spatial`. Its voice follows the object and its `volume` every frame, after
// LateUpdate. Disabling or destroying the source stops what it plays.
#include <vector>

#include "engine/audio/AudioClipRef.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
 public:
  AudioClipRef clip;
  float volume = 1.f;  // 0..1
  bool loop = false;
  bool playOnAwake = false;  // plays when the source wakes (its object is first active)
  bool spatial = false;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

  // (Re)starts `clip` from its beginning; nothing when there is no clip.
  void Play();
  void Stop();
  // Plays `oneShot` once on top of whatever this source plays, at volume × volumeScale.
  void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1.f);
  // The main clip is playing (one-shots do not count).
  bool isPlaying() const;
  VoiceId voice() const { return voice_; }

 private:
  friend class Audio;
  // Pushes volume and position to the output; false once nothing of this source plays any more.
  bool Refresh(AudioOutput& out);

  VoiceId voice_ = 0;
  struct OneShot {
    VoiceId voice;
    float scale;
  };
  std::vector<OneShot> oneShots_;
};

}  // namespace engine
