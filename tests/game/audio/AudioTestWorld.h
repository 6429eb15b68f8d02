/*
 * Shared base for the audio tests. The fixture constructor installs the counting preferences and a
 * platform with a graphics device before any test body or derived fixture member runs. Tests then
 * add a manager, change settings, and compare the store, the flush count and the sounds recorded
 * by the null output. No manager is created by default, so tests can also cover its absence.
 */
#pragma once
// A client runtime for the audio-settings tests: in-memory preferences that count flushes, a platform
// with or without a graphics device, and clips made in code.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/NullAudioOutput.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Preferences.h"
#include "game/audio/AudioManager.h"

namespace audiotest {

// Passes every read and write to an in-memory store. Flush is not passed on but counted through a
// pointer the backend does not own, so the test can read the count after Preferences has taken
// over the backend.
class CountingBackend : public engine::PreferencesBackend {
 public:
  explicit CountingBackend(int* flushes)
      : inner_(engine::MakeMemoryPreferencesBackend()), flushes_(flushes) {}
  std::optional<engine::PreferenceValue> Get(std::string_view key) const override { return inner_->Get(key); }
  void Set(std::string_view key, const engine::PreferenceValue& value) override { inner_->Set(key, value); }
  void Delete(std::string_view key) override { inner_->Delete(key); }
  void DeleteAll() override { inner_->DeleteAll(); }
  void Flush() override { ++*flushes_; }

 private:
  std::unique_ptr<engine::PreferencesBackend> inner_;
  int* flushes_;
};

struct AudioSettingsWorld : ::testing::Test {
  engine::World world;
  // Declared after the world it refers to, so it is destroyed before that world.
  engine::WorldScope scope{world};
  engine::Preferences& prefs = world.Service<engine::Preferences>();
  int flushes = 0;

  AudioSettingsWorld() {
    prefs.SetBackend(std::make_unique<CountingBackend>(&flushes));
    SetHeadless(false);
  }
  void SetHeadless(bool headless) { world.Service<engine::Platform>().headless = headless; }
  engine::NullAudioOutput& out() { return *world.Service<engine::Audio>().nullOutput(); }

  // A manager built like content builds one: fields first, then Awake.
  game::AudioManager* AddManager(const char* name = "Audio Manager",
                                 std::vector<game::AudioSetting> others = {}, float sfxRate = 1.f) {
    auto* o = world.CreateObject(name);
    // Closes when the function returns, after both assignments below, so callers receive a manager
    // that is already awake.
    engine::World::ConstructionScope build(world);
    auto* m = o->AddComponent<game::AudioManager>();
    m->sfxVolumeSetting.maxVolumeRate = sfxRate;
    m->otherVolumeSettings = std::move(others);
    return m;
  }
  // Tests recognise a played clip by its name. The duration, in seconds, matters only where a
  // source has to be still playing later.
  static std::shared_ptr<const engine::AudioClip> Clip(std::string name, double duration = 1) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = std::move(name);
    c->duration = duration;
    return c;
  }
};

}  // namespace audiotest
