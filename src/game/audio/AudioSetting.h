#pragma once
// One volume group: its mute switch and level live in the preferences store under
// "SETTING_VOLUME_ON_" + id (int 0/1) and "SETTING_VOLUME_LEVEL_" + id (float), read on every query and
// flushed on every change. A fresh install is on at level 1.
#include <string>

namespace engine {
class FieldVisitor;
class Preferences;
}  // namespace engine

namespace game {

struct AudioSetting {
  static constexpr const char* KeyVolumeOnPrefix = "SETTING_VOLUME_ON_";
  static constexpr const char* KeyVolumeLevelPrefix = "SETTING_VOLUME_LEVEL_";

  std::string id;
  float maxVolumeRate = 1.f;  // the volume a level setting of 1 maps to

  AudioSetting() = default;
  explicit AudioSetting(std::string id_, float maxVolumeRate_ = 1.f)
      : id(std::move(id_)), maxVolumeRate(maxVolumeRate_) {}
  void VisitFields(engine::FieldVisitor& v);

  std::string KeyVolumeOn() const { return KeyVolumeOnPrefix + id; }
  std::string KeyVolumeLevel() const { return KeyVolumeLevelPrefix + id; }

  bool IsOn(const engine::Preferences& prefs) const;
  void SetIsOn(engine::Preferences& prefs, bool isOn) const;
  // The stored level, kept within 0..1.
  float LevelSetting(const engine::Preferences& prefs) const;
  void SetLevelSetting(engine::Preferences& prefs, float level) const;
  // 0 when off, else LevelSetting × maxVolumeRate; groups do not multiply into each other.
  float Level(const engine::Preferences& prefs) const;

  // The same against the current runtime's preferences; outside a runtime the getters answer a fresh
  // install's values and the setters do nothing.
  bool IsOn() const;
  void SetIsOn(bool isOn) const;
  float LevelSetting() const;
  void SetLevelSetting(float level) const;
  float Level() const;
};

}  // namespace game
