#pragma once
// The game's volume groups: master, background music, sound effects, ambient, plus authored ones.
// Single instance per runtime, kept across scene loads; a duplicate destroys itself. In a run without
// a graphics device the global audio output is paused and every group's volume reads 0.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "game/audio/AudioSetting.h"

namespace engine {
struct AudioClip;
class AudioSource;
}  // namespace engine

namespace game {

class AudioManager : public engine::Component {
 public:
  AudioSetting masterVolumeSetting{"MASTER"};
  AudioSetting bgmVolumeSetting{"BGM"};
  AudioSetting sfxVolumeSetting{"SFX"};
  AudioSetting ambientVolumeSetting{"AMBIENT"};
  std::vector<AudioSetting> otherVolumeSettings;  // authored extra groups
  // Group id to setting, filled when the manager is created; a later id replaces an earlier one.
  std::map<std::string, AudioSetting, std::less<>> VolumeSettings;

  static AudioManager* Singleton();

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;

  // Unknown ids are ignored by the setters; the getters answer false or 0 for them.
  void SetVolumeIsOn(std::string_view id, bool isOn);
  bool GetVolumeIsOn(std::string_view id) const;
  void SetVolumeLevelSetting(std::string_view id, float level);
  float GetVolumeLevelSetting(std::string_view id) const;
  // The effective volume; 0 for an unknown id and in a run without a graphics device.
  float GetVolumeLevel(std::string_view id) const;

  // One-off sound effects at the sound-effects group's volume (1 without a manager); nothing for a
  // missing clip or source.
  static void PlaySfxClipAtPoint(const engine::AudioClip* clip, const engine::Vec3& position);
  static void PlaySfxClipAtAudioSource(const engine::AudioClip* clip, engine::AudioSource* source);

 private:
  const AudioSetting* Find(std::string_view id) const;
  static float SfxVolume();
};

}  // namespace game
