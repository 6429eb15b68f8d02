/*
 * Checks when an AudioSourceSetter plays, which clip it picks, and at what volume. The tests
 * create a setter through AddSetter, which fills in its fields before it awakes, then drive it by
 * enabling, stepping the world or calling Play, and read the result from the null output's list of
 * played sounds. Both play modes are covered: on an AudioSource of the setter's own object, whose
 * volume follows later setting changes, and as a one-time sound at a point.
 */
#include "AudioTestWorld.h"
#include "game/audio/AudioSourceSetter.h"

namespace {

using audiotest::AudioSettingsWorld;
using game::AudioComponentSettingType;
using game::AudioSourceSetter;
using game::PlayMode;

struct AudioSourceSetterWorld : AudioSettingsWorld {
  // Initialised after the base fixture's constructor, so the counting preferences are already
  // installed, and before any setter exists.
  game::AudioManager* manager = AddManager();

  AudioSourceSetter* AddSetter(std::function<void(AudioSourceSetter&)> author,
                               engine::GameObject* o = nullptr) {
    if (!o) o = world.CreateObject("Sound");
    // Holds back Awake until this function returns, so the setter wakes with the author's fields.
    // A sound played on awake is therefore already recorded when the caller gets the pointer.
    engine::World::ConstructionScope build(world);
    auto* s = o->AddComponent<AudioSourceSetter>();
    // Defaults come first so that the author callback can override any of them, including emptying
    // the clip list.
    s->type = AudioComponentSettingType::Sfx;
    s->randomClips = {engine::AudioClipRef(Clip("click"))};
    author(*s);
    return s;
  }
};

TEST_F(AudioSourceSetterWorld, PlayOnAwakeAndPlayOnEnableTogetherPlayOnceAtCreation) {
  auto* s = AddSetter([](AudioSourceSetter& s) {
    s.playOnAwake = true;
    s.playOnEnable = true;
  });
  // Creation also enables the component, yet the two flags together must give one sound and not
  // two.
  EXPECT_EQ(out().played().size(), 1u);
  EXPECT_TRUE(s->isAwaken);
  s->SetEnabled(false);
  s->SetEnabled(true);
  EXPECT_EQ(out().played().size(), 2u);  // later enablings play
}

TEST_F(AudioSourceSetterWorld, PlayOnEnableAloneWaitsForALaterEnabling) {
  auto* s = AddSetter([](AudioSourceSetter& s) {
    s.playOnAwake = false;
    s.playOnEnable = true;
  });
  // The enabling that belongs to creation does not count for playOnEnable. Reactivating the whole
  // object does.
  EXPECT_TRUE(out().played().empty());
  s->gameObject().SetActive(false);
  s->gameObject().SetActive(true);
  EXPECT_EQ(out().played().size(), 1u);
}

TEST_F(AudioSourceSetterWorld, ASetterCreatedDisabledPlaysOnItsFirstEnabling) {
  auto* s = AddSetter([](AudioSourceSetter& s) {
    s.playOnAwake = false;
    s.playOnEnable = true;
    // Runs inside the construction scope, so the setter is never enabled during creation. It still
    // awakes, and its first enabling then counts as a later one and plays.
    s.SetEnabled(false);
  });
  EXPECT_TRUE(s->isAwaken);
  EXPECT_TRUE(out().played().empty());
  s->SetEnabled(true);
  EXPECT_EQ(out().played().size(), 1u);
}

TEST_F(AudioSourceSetterWorld, OnASourceItTakesOrAddsTheSourceAndStopsIt) {
  auto* o = world.CreateObject("Radio");
  auto* existing = o->AddComponent<engine::AudioSource>();
  // A 60 second clip cannot run out by itself during the test, so a stopped source means the
  // setter stopped it. With playOnAwake off, the setter does not start it again either.
  existing->clip = engine::AudioClipRef(Clip("song", 60));
  existing->Play();
  ASSERT_TRUE(existing->isPlaying());
  auto* s = AddSetter([](AudioSourceSetter& s) { s.playOnAwake = false; }, o);
  EXPECT_EQ(s->cachedSource(), existing);
  EXPECT_FALSE(existing->isPlaying());

  auto* bare = AddSetter([](AudioSourceSetter& s) { s.playOnAwake = false; });
  ASSERT_NE(bare->cachedSource(), nullptr);
  // An object without a source gets exactly one added.
  EXPECT_EQ(bare->gameObject().GetComponents<engine::AudioSource>().size(), 1u);
}

TEST_F(AudioSourceSetterWorld, OnASourceItPlaysAtTheGroupVolumeAndFollowsLevelChanges) {
  manager->SetVolumeLevelSetting("SFX", 0.5f);
  auto* s = AddSetter([](AudioSourceSetter&) {});
  auto* source = s->cachedSource();
  ASSERT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(out().played()[0].volume, 0.5f);
  EXPECT_FALSE(out().played()[0].spatial);

  manager->SetVolumeLevelSetting("SFX", 0.2f);
  // The new level reaches the source and its sounding voice with the next frame. The clip lasts 1
  // second by default, so it is still playing after these two steps of 1/60 second.
  world.Step(1.0 / 60);
  EXPECT_FLOAT_EQ(source->volume, 0.2f);
  EXPECT_FLOAT_EQ(out().VoiceVolume(source->voice()), 0.2f);
  manager->SetVolumeIsOn("SFX", false);
  world.Step(1.0 / 60);
  EXPECT_FLOAT_EQ(out().VoiceVolume(source->voice()), 0.f);
}

TEST_F(AudioSourceSetterWorld, AtAPointItPlaysOnceWhereItsObjectIs) {
  auto* o = world.CreateObject("Blast");
  // Positioned before the setter is added, because the setter plays as soon as it is created.
  o->transform().SetPosition({5, 1, -2});
  manager->SetVolumeLevelSetting("SFX", 0.6f);
  auto* s = AddSetter([](AudioSourceSetter& s) { s.playMode = PlayMode::PlayClipAtPoint; }, o);
  // In this mode no AudioSource is cached or added to the object.
  EXPECT_EQ(s->cachedSource(), nullptr);
  EXPECT_EQ(o->GetComponent<engine::AudioSource>(), nullptr);
  ASSERT_EQ(out().played().size(), 1u);
  EXPECT_EQ(out().played()[0].position, engine::Vec3(5, 1, -2));
  EXPECT_TRUE(out().played()[0].spatial);
  EXPECT_FLOAT_EQ(out().played()[0].volume, 0.6f);
}

TEST_F(AudioSourceSetterWorld, ClipsArePickedUniformlyFromTheRandomList) {
  auto* s = AddSetter([](AudioSourceSetter& s) {
    // Nothing may play at creation, so that the counts below come from the 300 Play calls alone.
    s.playOnAwake = false;
    s.playMode = PlayMode::PlayClipAtPoint;
    s.randomClips = {engine::AudioClipRef(Clip("a")), engine::AudioClipRef(Clip("b")),
                     engine::AudioClipRef(Clip("c"))};
  });
  for (int i = 0; i < 300; ++i) s->Play();
  std::map<std::string, int> counts;
  for (const auto& p : out().played()) ++counts[p.clip];
  ASSERT_EQ(counts.size(), 3u);
  // About 100 plays per clip are expected, with a standard deviation of sqrt(300 x 1/3 x 2/3),
  // roughly 8. The bound of 60 lies almost five deviations below, so a fair pick practically never
  // fails.
  for (auto& [clip, n] : counts) EXPECT_GT(n, 60) << clip;
}

TEST_F(AudioSourceSetterWorld, WithoutRandomClipsItFallsBackToTheSourcesClip) {
  auto* o = world.CreateObject("Radio");
  o->AddComponent<engine::AudioSource>()->clip = engine::AudioClipRef(Clip("jingle"));
  // AddSetter puts in a "click" clip by default. It has to be cleared for the source's own clip to
  // be used.
  AddSetter([](AudioSourceSetter& s) { s.randomClips.clear(); }, o);
  ASSERT_EQ(out().played().size(), 1u);
  EXPECT_EQ(out().played()[0].clip, "jingle");
}

TEST_F(AudioSourceSetterWorld, WithNoClipAnywhereItStaysSilent) {
  // One setter per play mode: on a source whose clip is also empty, and at a point, where there is
  // no source to fall back on.
  AddSetter([](AudioSourceSetter& s) { s.randomClips.clear(); });
  AddSetter([](AudioSourceSetter& s) {
    s.randomClips.clear();
    s.playMode = PlayMode::PlayClipAtPoint;
  });
  EXPECT_TRUE(out().played().empty());
}

TEST_F(AudioSourceSetterWorld, TheGroupComesFromTheTypeOrTheOtherId) {
  manager->SetVolumeLevelSetting("BGM", 0.3f);
  auto* bgm = AddSetter([](AudioSourceSetter& s) {
    s.type = AudioComponentSettingType::Bgm;
    s.playOnAwake = false;
  });
  EXPECT_EQ(bgm->SettingId(), "BGM");
  bgm->Play();
  // The last entry is the one just played, since the list keeps growing through the test.
  EXPECT_FLOAT_EQ(out().played().back().volume, 0.3f);

  auto* other = AddSetter([](AudioSourceSetter& s) {
    s.type = AudioComponentSettingType::Other;
    s.otherSettingId = "CROWD";
    s.playOnAwake = false;
  });
  EXPECT_EQ(other->SettingId(), "CROWD");
  other->Play();
  EXPECT_FLOAT_EQ(out().played().back().volume, 0.f);  // not a group of this manager
}

// Uses the base fixture, because AudioSourceSetterWorld would create a manager.
TEST_F(AudioSettingsWorld, WithoutAManagerTheFixedGroupsHaveNoIdAndSoundsPlayAtFullVolume) {
  auto* o = world.CreateObject("Sound");
  // Stays open until the end of the test, so the setter has not awoken when SettingId and Play are
  // called, and the explicit Play is the one sound counted.
  engine::World::ConstructionScope build(world);
  auto* s = o->AddComponent<AudioSourceSetter>();
  s->type = AudioComponentSettingType::Ambient;
  s->randomClips = {engine::AudioClipRef(Clip("wind"))};
  EXPECT_EQ(s->SettingId(), "");
  s->playMode = PlayMode::PlayClipAtPoint;
  s->playOnAwake = false;
  s->Play();
  ASSERT_EQ(out().played().size(), 1u);
  // No manager means full volume, whereas an id unknown to an existing manager means silence, as
  // with CROWD above.
  EXPECT_FLOAT_EQ(out().played()[0].volume, 1.f);
}

}  // namespace
