/*
 * Keeps the game's volume groups and plays one-off effects at the effects group's volume. Awake
 * copies the authored settings into a map by id, and the volume getters and setters go through
 * Find on that map, handing the World's Preferences to the setting found. Until Awake has run, the
 * map is empty and every id is unknown.
 */
#include "game/audio/AudioManager.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Preferences.h"

namespace game {

ARENA_REGISTER_COMPONENT(AudioManager);

AudioManager* AudioManager::Singleton() {
  return engine::Instance<AudioManager>();
}

void AudioManager::VisitFields(engine::FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, masterVolumeSetting);
  ARENA_FIELD(v, bgmVolumeSetting);
  ARENA_FIELD(v, sfxVolumeSetting);
  ARENA_FIELD(v, ambientVolumeSetting);
  ARENA_FIELD(v, otherVolumeSettings);
}

void AudioManager::Awake() {
  // A duplicate stops here, before it can be kept across scenes or pause the audio.
  if (!engine::ClaimSingleInstance(this)) return;
  engine::DontDestroyOnLoad(this);
  if (world().Service<engine::Platform>().headless) world().Service<engine::Audio>().SetPaused(true);
  VolumeSettings[masterVolumeSetting.id] = masterVolumeSetting;
  VolumeSettings[bgmVolumeSetting.id] = bgmVolumeSetting;
  VolumeSettings[sfxVolumeSetting.id] = sfxVolumeSetting;
  VolumeSettings[ambientVolumeSetting.id] = ambientVolumeSetting;
  // The map holds copies, so later edits to the fields do not reach it. Authored groups go in
  // last: one with the id "SFX" replaces the built-in group, and SfxVolume then reads it.
  for (const auto& s : otherVolumeSettings) VolumeSettings[s.id] = s;
}

const AudioSetting* AudioManager::Find(std::string_view id) const {
  auto it = VolumeSettings.find(id);
  return it == VolumeSettings.end() ? nullptr : &it->second;
}

void AudioManager::SetVolumeIsOn(std::string_view id, bool isOn) {
  if (const auto* s = Find(id)) s->SetIsOn(world().Service<engine::Preferences>(), isOn);
}

bool AudioManager::GetVolumeIsOn(std::string_view id) const {
  const auto* s = Find(id);
  return s && s->IsOn(world().Service<engine::Preferences>());
}

void AudioManager::SetVolumeLevelSetting(std::string_view id, float level) {
  if (const auto* s = Find(id)) s->SetLevelSetting(world().Service<engine::Preferences>(), level);
}

float AudioManager::GetVolumeLevelSetting(std::string_view id) const {
  const auto* s = Find(id);
  return s ? s->LevelSetting(world().Service<engine::Preferences>()) : 0.f;
}

float AudioManager::GetVolumeLevel(std::string_view id) const {
  const auto* s = Find(id);
  // Only this effective level is forced to 0 when headless; GetVolumeLevelSetting still reports
  // the stored setting.
  if (!s || world().Service<engine::Platform>().headless) return 0.f;
  return s->Level(world().Service<engine::Preferences>());
}

float AudioManager::SfxVolume() {
  const AudioManager* m = Singleton();
  return m ? m->GetVolumeLevel(m->sfxVolumeSetting.id) : 1.f;
}

void AudioManager::PlaySfxClipAtPoint(const engine::AudioClip* clip, const engine::Vec3& position) {
  engine::World* w = engine::World::Current();
  // Being static, this has no component to ask for its World, so it uses the current one and does
  // nothing without it.
  if (!clip || !w) return;
  w->Service<engine::Audio>().PlayClipAtPoint(*clip, position, SfxVolume());
}

void AudioManager::PlaySfxClipAtAudioSource(const engine::AudioClip* clip, engine::AudioSource* source) {
  if (!clip || !source) return;
  source->PlayOneShot(*clip, SfxVolume());
}

}  // namespace game
