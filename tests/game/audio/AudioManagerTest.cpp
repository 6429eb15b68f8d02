/*
 * Exercises the volume groups and the static sound-effect calls of AudioManager. Each runtime test
 * builds its world through the AudioSettingsWorld fixture, changes settings through the manager or
 * directly in the preference store, and then checks what the manager reports, what was stored, or
 * what the null output recorded as played. Two numbers recur: the level setting, which is the
 * stored fraction from 0 to 1, and the level, which is that fraction times the group's maximum
 * rate, or 0 when the group is off or the platform is headless.
 */
#include "AudioTestWorld.h"
#include "engine/audio/AudioSource.h"
#include "game/audio/AudioManager.h"

namespace {

using audiotest::AudioSettingsWorld;
using game::AudioManager;
using game::AudioSetting;

TEST_F(AudioSettingsWorld, AFreshInstallHasEveryGroupOnAtItsMaximum) {
  auto* m = AddManager("Audio Manager", {AudioSetting("VOICE", 0.6f)}, 0.8f);
  const struct {
    const char* id;
    float level;
  } cases[] = {{"MASTER", 1.f}, {"BGM", 1.f}, {"SFX", 0.8f}, {"AMBIENT", 1.f}, {"VOICE", 0.6f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(m->GetVolumeIsOn(c.id));
    // A fresh install stores nothing, so the setting reads 1 and the level equals the group's
    // maximum rate: SFX gives 1 x 0.8 = 0.8 and VOICE gives 1 x 0.6 = 0.6.
    EXPECT_FLOAT_EQ(m->GetVolumeLevelSetting(c.id), 1.f);
    EXPECT_FLOAT_EQ(m->GetVolumeLevel(c.id), c.level);
    EXPECT_FLOAT_EQ(m->VolumeSettings.at(c.id).Level(), c.level);
  }
  // The four fixed groups plus VOICE.
  EXPECT_EQ(m->VolumeSettings.size(), 5u);
}

TEST_F(AudioSettingsWorld, TurningAGroupOffKeepsItsLevelForWhenItComesBack) {
  auto* m = AddManager();
  m->SetVolumeLevelSetting("BGM", 0.4f);
  m->SetVolumeIsOn("BGM", false);
  EXPECT_FALSE(m->GetVolumeIsOn("BGM"));
  // Off changes only the effective level. The stored 0.4 has to survive, because it is what comes
  // back when the group is switched on again.
  EXPECT_FLOAT_EQ(m->GetVolumeLevel("BGM"), 0.f);
  EXPECT_FLOAT_EQ(m->GetVolumeLevelSetting("BGM"), 0.4f);
  m->SetVolumeIsOn("BGM", true);
  EXPECT_FLOAT_EQ(m->GetVolumeLevel("BGM"), 0.4f);
}

TEST_F(AudioSettingsWorld, SettingsLiveUnderTheirPreferenceKeysAndAreFlushedAtOnce) {
  auto* m = AddManager();
  // Counted relative to this point, so flushes made while the manager was being set up would not
  // matter.
  const int before = flushes;
  m->SetVolumeIsOn("SFX", false);
  // The fallback of -1 differs from both stored values, so a missing key fails here instead of
  // passing as off.
  EXPECT_EQ(prefs.GetInt("SETTING_VOLUME_ON_SFX", -1), 0);
  EXPECT_EQ(flushes, before + 1);
  m->SetVolumeIsOn("SFX", true);
  EXPECT_EQ(prefs.GetInt("SETTING_VOLUME_ON_SFX", -1), 1);
  m->SetVolumeLevelSetting("AMBIENT", 0.25f);
  EXPECT_FLOAT_EQ(prefs.GetFloat("SETTING_VOLUME_LEVEL_AMBIENT", -1.f), 0.25f);
  // Three setter calls since the count was taken, one flush for each.
  EXPECT_EQ(flushes, before + 3);
}

TEST_F(AudioSettingsWorld, TheStoreIsReadOnEveryQuery) {
  auto* m = AddManager();
  // These writes go past the manager, so a value cached inside it would show up as a stale answer
  // below.
  prefs.SetInt("SETTING_VOLUME_ON_MASTER", 7);  // any non-zero value is on
  prefs.SetFloat("SETTING_VOLUME_LEVEL_MASTER", 0.5f);
  EXPECT_TRUE(m->GetVolumeIsOn("MASTER"));
  EXPECT_FLOAT_EQ(m->GetVolumeLevel("MASTER"), 0.5f);
  prefs.SetInt("SETTING_VOLUME_ON_MASTER", 0);
  EXPECT_FLOAT_EQ(m->GetVolumeLevel("MASTER"), 0.f);
}

// MASTER is a group like the others here: with it at 0.1 and switched off, SFX still reads 1.
TEST_F(AudioSettingsWorld, TheMasterGroupDoesNotScaleTheOthers) {
  auto* m = AddManager();
  m->SetVolumeLevelSetting("MASTER", 0.1f);
  m->SetVolumeIsOn("MASTER", false);
  EXPECT_FLOAT_EQ(m->GetVolumeLevel("SFX"), 1.f);
}

TEST_F(AudioSettingsWorld, UnknownGroupsAreIgnoredAndReadAsOffAndSilent) {
  auto* m = AddManager();
  m->SetVolumeIsOn("VOICE", true);
  m->SetVolumeLevelSetting("VOICE", 0.7f);
  // Setting an id that is no group must leave no stray key behind, or the value would surface if
  // such a group were added later.
  EXPECT_FALSE(prefs.HasKey("SETTING_VOLUME_ON_VOICE"));
  EXPECT_FALSE(prefs.HasKey("SETTING_VOLUME_LEVEL_VOICE"));
  EXPECT_FALSE(m->GetVolumeIsOn("VOICE"));
  EXPECT_EQ(m->GetVolumeLevelSetting("VOICE"), 0.f);
  EXPECT_EQ(m->GetVolumeLevel("VOICE"), 0.f);
}

TEST_F(AudioSettingsWorld, ALaterGroupWithTheSameIdReplacesTheEarlierOne) {
  auto* m = AddManager("Audio Manager",
                       {AudioSetting("SFX", 0.3f), AudioSetting("UI", 0.5f), AudioSetting("UI", 0.9f)});
  // MASTER, BGM, SFX, AMBIENT and UI: the custom SFX takes the place of the fixed one (rate 0.3),
  // and of the two UI entries the last one wins (0.9).
  EXPECT_EQ(m->VolumeSettings.size(), 5u);
  EXPECT_FLOAT_EQ(m->GetVolumeLevel("SFX"), 0.3f);
  EXPECT_FLOAT_EQ(m->GetVolumeLevel("UI"), 0.9f);
}

TEST_F(AudioSettingsWorld, ADamagedStoredLevelStaysWithinRange) {
  auto* m = AddManager();
  // Out-of-range values are clamped on reading: 40 becomes 1 and -3 becomes 0.
  prefs.SetFloat("SETTING_VOLUME_LEVEL_BGM", 40.f);
  EXPECT_FLOAT_EQ(m->GetVolumeLevelSetting("BGM"), 1.f);
  prefs.SetFloat("SETTING_VOLUME_LEVEL_BGM", -3.f);
  EXPECT_FLOAT_EQ(m->GetVolumeLevel("BGM"), 0.f);
  // NaN needs its own case because every ordered comparison with it is false, so an ordinary clamp
  // would let it through. It has to read as silence.
  prefs.SetFloat("SETTING_VOLUME_LEVEL_BGM", std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(m->GetVolumeLevel("BGM"), 0.f);
}

TEST_F(AudioSettingsWorld, WithoutAGraphicsDeviceEveryGroupIsSilentAndOutputPaused) {
  // Set before the manager is built, so that the platform is already headless when its Awake runs.
  SetHeadless(true);
  auto* m = AddManager("Audio Manager", {AudioSetting("VOICE")});
  for (const char* id : {"MASTER", "BGM", "SFX", "AMBIENT", "VOICE"}) {
    EXPECT_EQ(m->GetVolumeLevel(id), 0.f) << id;
    EXPECT_TRUE(m->GetVolumeIsOn(id)) << id;  // the settings themselves are untouched
  }
  EXPECT_TRUE(world.Service<engine::Audio>().paused());
}

TEST_F(AudioSettingsWorld, WithAGraphicsDeviceTheOutputIsNotPaused) {
  AddManager();
  EXPECT_FALSE(world.Service<engine::Audio>().paused());
}

TEST_F(AudioSettingsWorld, ASecondManagerDestroysItselfAndTheFirstKeepsServing) {
  // Every load of this scene builds another manager, as a menu scene that contains one would.
  world.RegisterScene("Menu", [this](engine::World&, std::string&) {
    AddManager("Audio Manager");
    return true;
  });
  world.LoadScene("Menu");
  world.Step(1.0 / 60);
  AudioManager* first = AudioManager::Singleton();
  ASSERT_NE(first, nullptr);
  // The level lives in the shared preferences, so reading 0.5 back later does not show which
  // manager answered. The pointer comparison below does that.
  first->SetVolumeLevelSetting("SFX", 0.5f);

  world.LoadScene("Menu");  // the menu comes back with its own manager
  world.Step(1.0 / 60);
  // A further frame gives the duplicate time to be gone before the managers are counted.
  world.Step(1.0 / 60);
  EXPECT_EQ(AudioManager::Singleton(), first);
  EXPECT_EQ(world.FindObjectsOfType<AudioManager>().size(), 1u);
  EXPECT_FLOAT_EQ(AudioManager::Singleton()->GetVolumeLevel("SFX"), 0.5f);
}

TEST_F(AudioSettingsWorld, SoundEffectsAtAPointPlayAtTheEffectsVolume) {
  auto* m = AddManager("Audio Manager", {}, 0.8f);
  m->SetVolumeLevelSetting("SFX", 0.5f);
  auto clip = Clip("hit");
  AudioManager::PlaySfxClipAtPoint(clip.get(), {3, 0, 4});
  // A null clip is ignored, which is why exactly one sound is expected.
  AudioManager::PlaySfxClipAtPoint(nullptr, {3, 0, 4});
  ASSERT_EQ(out().played().size(), 1u);
  // Setting 0.5 times maximum rate 0.8 gives 0.4.
  EXPECT_FLOAT_EQ(out().played()[0].volume, 0.4f);
  EXPECT_EQ(out().played()[0].position, engine::Vec3(3, 0, 4));
}

// No AddManager here: with no manager to ask, both static calls fall back to volume 1 instead of
// staying silent.
TEST_F(AudioSettingsWorld, SoundEffectsWithoutAManagerPlayAtFullVolume) {
  auto clip = Clip("hit");
  AudioManager::PlaySfxClipAtPoint(clip.get(), {0, 0, 0});
  auto* source = world.CreateObject("Gun")->AddComponent<engine::AudioSource>();
  AudioManager::PlaySfxClipAtAudioSource(clip.get(), source);
  ASSERT_EQ(out().played().size(), 2u);
  EXPECT_FLOAT_EQ(out().played()[0].volume, 1.f);
  EXPECT_FLOAT_EQ(out().played()[1].volume, 1.f);
}

TEST_F(AudioSettingsWorld, SoundEffectsOnASourcePlayOnceOnIt) {
  auto* m = AddManager();
  m->SetVolumeLevelSetting("SFX", 0.25f);
  auto clip = Clip("reload");
  auto* source = world.CreateObject("Gun")->AddComponent<engine::AudioSource>();
  AudioManager::PlaySfxClipAtAudioSource(clip.get(), source);
  // A missing clip or a missing source makes the call do nothing, so only the first of the three
  // calls is recorded.
  AudioManager::PlaySfxClipAtAudioSource(nullptr, source);
  AudioManager::PlaySfxClipAtAudioSource(clip.get(), nullptr);
  ASSERT_EQ(out().played().size(), 1u);
  EXPECT_EQ(out().played()[0].clip, "reload");
  EXPECT_TRUE(out().played()[0].oneShot);
  EXPECT_FLOAT_EQ(out().played()[0].volume, 0.25f);
}

TEST_F(AudioSettingsWorld, HeadlessSoundEffectsArePlayedSilentlyAndPaused) {
  SetHeadless(true);
  AddManager();
  auto clip = Clip("explosion");
  AudioManager::PlaySfxClipAtPoint(clip.get(), {0, 0, 0});
  // The sound still reaches the output, at volume 0 and paused, so game code needs no headless
  // case of its own.
  ASSERT_EQ(out().played().size(), 1u);
  EXPECT_EQ(out().played()[0].volume, 0.f);
  EXPECT_TRUE(out().played()[0].paused);
}

// A plain TEST without the fixture, so there is no world and no preference store. Reads give the
// defaults (on, 1, and 1 x 0.7 = 0.7) and writes are dropped, which is why IsOn stays true after
// SetIsOn(false).
TEST(AudioSettingOutsideARuntime, AnswersAFreshInstall) {
  AudioSetting s("SFX", 0.7f);
  EXPECT_TRUE(s.IsOn());
  EXPECT_FLOAT_EQ(s.LevelSetting(), 1.f);
  EXPECT_FLOAT_EQ(s.Level(), 0.7f);
  s.SetIsOn(false);  // nowhere to store it
  EXPECT_TRUE(s.IsOn());
  EXPECT_EQ(s.KeyVolumeOn(), "SETTING_VOLUME_ON_SFX");
  EXPECT_EQ(s.KeyVolumeLevel(), "SETTING_VOLUME_LEVEL_SFX");
}

}  // namespace
