/*
 * Reads and writes one volume group's switch and level. The overloads that take a preferences
 * store hold the logic, and those without one look up the current world's store and forward to
 * them, or fall back to fixed answers when no world is current.
 */
#include "game/audio/AudioSetting.h"

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/prefs/Preferences.h"

namespace game {

namespace {
// Null means no world is current, so callers test the pointer before using it.
engine::Preferences* CurrentPreferences() {
  engine::World* w = engine::World::Current();
  return w ? &w->Service<engine::Preferences>() : nullptr;
}
}  // namespace

void AudioSetting::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, id);
  ARENA_FIELD(v, maxVolumeRate);
}

bool AudioSetting::IsOn(const engine::Preferences& prefs) const {
  return prefs.GetInt(KeyVolumeOn(), 1) != 0;
}

void AudioSetting::SetIsOn(engine::Preferences& prefs, bool isOn) const {
  prefs.SetInt(KeyVolumeOn(), isOn ? 1 : 0);
  prefs.Save();
}

float AudioSetting::LevelSetting(const engine::Preferences& prefs) const {
  const float level = prefs.GetFloat(KeyVolumeLevel(), 1.f);
  // A damaged store must not make a group louder than its maximum (or NaN).
  return level >= 0.f ? (level <= 1.f ? level : 1.f) : 0.f;
}

void AudioSetting::SetLevelSetting(engine::Preferences& prefs, float level) const {
  // Stored as given: LevelSetting applies the 0..1 limit on reading, so a stored 1.5 reads back as
  // 1.
  prefs.SetFloat(KeyVolumeLevel(), level);
  prefs.Save();
}

float AudioSetting::Level(const engine::Preferences& prefs) const {
  // A level setting of 0.5 with a maxVolumeRate of 0.8 gives 0.4.
  return IsOn(prefs) ? LevelSetting(prefs) * maxVolumeRate : 0.f;
}

bool AudioSetting::IsOn() const {
  auto* p = CurrentPreferences();
  return p ? IsOn(*p) : true;
}
void AudioSetting::SetIsOn(bool isOn) const {
  if (auto* p = CurrentPreferences()) SetIsOn(*p, isOn);
}
float AudioSetting::LevelSetting() const {
  auto* p = CurrentPreferences();
  return p ? LevelSetting(*p) : 1.f;
}
void AudioSetting::SetLevelSetting(float level) const {
  if (auto* p = CurrentPreferences()) SetLevelSetting(*p, level);
}
float AudioSetting::Level() const {
  auto* p = CurrentPreferences();
  return p ? Level(*p) : maxVolumeRate;
}

}  // namespace game
