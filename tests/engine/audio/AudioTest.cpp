/*
 * Tests the audio service, its sources and its listener without a sound device. Plays go to a null
 * output that records each one and keeps the voices' state, and the tests read that record back.
 * Time passes only through world.Step and world.Advance, so the end of a clip can be checked
 * exactly and without waiting. Loading tests read the real content folder, while playback tests
 * mostly use made-up clips that have just a name and a length.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClipRef.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudioOutput.h"
#include "engine/core/FieldJson.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"

namespace {

// One frame at 60 per second, for tests that just need a step to happen; tests of clip length pass
// their own times.
constexpr double DT = 1.0 / 60.0;

// Gives each test its own world, so cached clips, voices and the pause do not carry over. The
// member order matters: the scope and the audio reference both need the world to exist first.
struct AudioService : ::testing::Test {
  engine::World world;
  engine::WorldScope scope{world};
  engine::Audio& audio = world.Service<engine::Audio>();

  // Set after the audio service has been fetched, which works because the directory is looked up
  // when a clip is loaded.
  AudioService() { world.Service<engine::Platform>().contentDir = ARENA_SOURCE_DIR "/content"; }
  // Fetched anew on each call because SetOutput replaces the object; a reference kept across that
  // would dangle. It needs the current output to be a null output.
  engine::NullAudioOutput& out() { return *audio.nullOutput(); }
  // Fills in no samples: the tests using it look only at names, lengths and voices.
  std::shared_ptr<const engine::AudioClip> Clip(std::string name, double duration) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = std::move(name);
    c->duration = duration;
    return c;
  }
};

TEST_F(AudioService, TheGamesSoundEffectsLoadFromContent) {
  for (const char* name : {"shot_pistol", "shot_rifle", "shot_shotgun", "shot_laser", "swing", "reload",
                           "hit", "explosion", "pickup", "powerup", "ui_click"}) {
    // Names the clip in a failure message, as the checks are the same for each one.
    SCOPED_TRACE(name);
    auto clip = audio.LoadClip(name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->sampleRate, 22050);
    EXPECT_EQ(clip->channels, 1);
    EXPECT_GT(clip->duration, 0.02);
    EXPECT_LT(clip->duration, 1.5);
  }
  // The name may also carry its extension.
  auto pistol = audio.LoadClip("shot_pistol.wav");
  ASSERT_TRUE(pistol);
  // The tolerance is one sample: 0.22 s at 22050 Hz is 4851 samples.
  EXPECT_NEAR(pistol->duration, 0.22, 1.0 / 22050);
}

TEST_F(AudioService, ClipsAreCachedByName) {
  auto a = audio.LoadClip("hit");
  auto b = audio.LoadClip("hit");
  // Compares the pointers, since two equal copies would not prove that the clip was cached.
  EXPECT_EQ(a.get(), b.get());
}

TEST_F(AudioService, AMissingClipIsNullAndLoggedOnce) {
  engine::LogCapture log;
  EXPECT_FALSE(audio.LoadClip("no_such_sound"));
  EXPECT_FALSE(audio.LoadClip("no_such_sound"));
  // Two lookups but one log entry, so a sound missing from a game does not flood the log.
  EXPECT_EQ(log.Count("no_such_sound"), 1u);
}

// Uses no fixture because AudioService would set the content directory, which has to be unset
// here.
TEST(AudioClipsWithoutContent, AreNotLookedUpRelativeToTheWorkingDirectory) {
  engine::World world;
  engine::WorldScope scope(world);
  engine::LogCapture log;
  EXPECT_FALSE(world.Service<engine::Audio>().LoadClip("hit"));
  EXPECT_TRUE(log.Contains("no content directory"));
  world.Service<engine::Platform>().contentDir = ARENA_SOURCE_DIR "/content";
  // The same name loads once the directory is known, so the earlier failure must not be remembered
  // as a missing clip.
  EXPECT_TRUE(world.Service<engine::Audio>().LoadClip("hit"));
}

// The refused names cover an empty name, "." and ".." segments at the start or further in, an
// absolute path, an empty segment, a backslash, a line break and a colon. A subfolder such as
// "ui/click" stays allowed.
TEST(AudioClipNames, OnlyRelativeNamesInsideTheSoundsFolderAreAccepted) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {{"hit", true},
               {"ui/click", true},
               {"shot_pistol.wav", true},
               {"", false},
               {"../secret", false},
               {"ui/../../etc/passwd", false},
               {"/etc/passwd", false},
               {"ui//click", false},
               {"./hit", false},
               {"ui\\click", false},
               {"hit\nnext", false},
               {"c:hit", false}};
  for (const auto& c : cases) EXPECT_EQ(engine::IsValidClipName(c.name), c.valid) << c.name;
}

TEST_F(AudioService, ABadClipNameIsRefusedBeforeTouchingTheDisk) {
  engine::LogCapture log;
  EXPECT_FALSE(audio.LoadClip("../sounds/hit"));
  // A missing file gives null as well, so it is the log line that shows the name itself was
  // refused.
  EXPECT_TRUE(log.Contains("refusing clip name"));
}

TEST_F(AudioService, AClipAtAPointIsRecordedWithWhereAndHowLoud) {
  auto clip = Clip("boom", 0.5);
  world.Step(DT);
  audio.PlayClipAtPoint(*clip, {1, 2, 3}, 0.25f);
  // ASSERT rather than EXPECT, because the next line indexes the record and must not run when it
  // is empty.
  ASSERT_EQ(out().played().size(), 1u);
  const auto& p = out().played()[0];
  EXPECT_EQ(p.clip, "boom");
  EXPECT_FLOAT_EQ(p.volume, 0.25f);
  EXPECT_EQ(p.position, engine::Vec3(1, 2, 3));
  EXPECT_TRUE(p.spatial);
  EXPECT_TRUE(p.oneShot);
  // The play comes after the first step and is expected under frame 0.
  EXPECT_EQ(p.frame, 0);
  EXPECT_FALSE(p.paused);
}

TEST_F(AudioService, ASourcePlaysForItsClipsLengthOnTheRuntimeClock) {
  auto* o = world.CreateObject("Speaker");
  auto* source = o->AddComponent<engine::AudioSource>();
  source->clip = engine::AudioClipRef(Clip("hum", 0.1));
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  // 0.05 s into a 0.1 s clip it still plays; the next step brings the total to 0.11 s, just past
  // the end.
  world.Step(0.05);
  EXPECT_TRUE(source->isPlaying());
  world.Step(0.06);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioService, ALoopingSourcePlaysUntilStopped) {
  auto* o = world.CreateObject("Speaker");
  auto* source = o->AddComponent<engine::AudioSource>();
  source->clip = engine::AudioClipRef(Clip("loop", 0.1));
  source->loop = true;
  source->Play();
  // One second is ten times the clip's length, so only looping can keep it playing.
  world.Advance(1.0);
  EXPECT_TRUE(source->isPlaying());
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(out().playingCount(), 0u);
}

TEST_F(AudioService, DisablingOrDestroyingASourceStopsEverythingItPlays) {
  auto* o = world.CreateObject("Speaker");
  auto* source = o->AddComponent<engine::AudioSource>();
  source->clip = engine::AudioClipRef(Clip("music", 10));
  source->Play();
  // Both clips last 10 s, so neither can end by itself before the checks.
  source->PlayOneShot(*Clip("shot", 10));
  EXPECT_EQ(out().playingCount(), 2u);
  source->SetEnabled(false);
  EXPECT_EQ(out().playingCount(), 0u);

  // Plays again before the destruction, as the count is already 0 and would prove nothing
  // otherwise.
  source->SetEnabled(true);
  source->Play();
  world.Destroy(o);
  // The count is checked after a step, not directly after Destroy.
  world.Step(DT);
  EXPECT_EQ(out().playingCount(), 0u);
}

TEST_F(AudioService, VolumeAndPlaceChangesReachAPlayingVoiceEachFrame) {
  auto* o = world.CreateObject("Speaker");
  auto* source = o->AddComponent<engine::AudioSource>();
  source->clip = engine::AudioClipRef(Clip("engine", 10));
  source->Play();
  source->volume = 0.3f;
  // The voice still has the volume it started with: a changed field is passed on by the next step,
  // not when it is assigned.
  EXPECT_FLOAT_EQ(out().VoiceVolume(source->voice()), 1.f);
  world.Step(DT);
  EXPECT_FLOAT_EQ(out().VoiceVolume(source->voice()), 0.3f);
  source->volume = 7.f;  // volumes are kept within 0..1
  world.Step(DT);
  EXPECT_FLOAT_EQ(out().VoiceVolume(source->voice()), 1.f);
}

TEST_F(AudioService, OneShotsScaleTheSourceVolume) {
  auto* o = world.CreateObject("Gun");
  o->transform().SetPosition({4, 0, 0});
  auto* source = o->AddComponent<engine::AudioSource>();
  source->volume = 0.5f;
  source->spatial = true;
  source->PlayOneShot(*Clip("shot", 0.2), 0.5f);
  ASSERT_EQ(out().played().size(), 1u);
  // The source's 0.5 times the one-shot's 0.5 gives 0.25.
  EXPECT_FLOAT_EQ(out().played()[0].volume, 0.25f);
  EXPECT_EQ(out().played()[0].position, engine::Vec3(4, 0, 0));
  EXPECT_FALSE(source->isPlaying());  // one-shots are not the source's clip
}

TEST_F(AudioService, PlayOnAwakePlaysWhenTheSourceWakes) {
  auto clip = Clip("ambience", 10);
  auto* o = world.CreateObject("Wind");
  engine::AudioSource* source = nullptr;
  {
    // Holds back the wake-up until the block ends, so the clip and playOnAwake are set by the time
    // the source wakes. Without it the component could wake before it has a clip.
    engine::World::ConstructionScope build(world);
    source = o->AddComponent<engine::AudioSource>();
    source->clip = engine::AudioClipRef(clip);
    source->playOnAwake = true;
    EXPECT_TRUE(out().played().empty());
  }
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(out().played().size(), 1u);
}

TEST_F(AudioService, TheGlobalPauseHoldsEveryVoiceIncludingNewOnes) {
  auto* o = world.CreateObject("Speaker");
  auto* source = o->AddComponent<engine::AudioSource>();
  source->clip = engine::AudioClipRef(Clip("tick", 0.1));
  source->Play();
  audio.SetPaused(true);
  audio.PlayClipAtPoint(*Clip("late", 0.1), {0, 0, 0});
  // Ten times the length of either clip, so the source is still playing only if the pause holds
  // its clock.
  world.Advance(1.0);
  EXPECT_TRUE(source->isPlaying());
  ASSERT_EQ(out().played().size(), 2u);
  // The record keeps the state at the moment of playing: the first voice began before the pause,
  // the second during it.
  EXPECT_FALSE(out().played()[0].paused);
  EXPECT_TRUE(out().played()[1].paused);
  audio.SetPaused(false);
  // 0.2 s is more than the whole 0.1 s clip, so it ends wherever the pause caught it.
  world.Advance(0.2);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioService, ReplacingTheOutputKeepsThePause) {
  audio.SetPaused(true);
  audio.SetOutput(std::make_unique<engine::NullAudioOutput>());
  EXPECT_TRUE(out().paused());
  audio.SetOutput(nullptr);  // back to a fresh null output
  // Checked first because out() dereferences this pointer.
  ASSERT_NE(audio.nullOutput(), nullptr);
  EXPECT_TRUE(out().paused());
}

TEST_F(AudioService, TheListenerFollowsTheFirstEnabledAudioListener) {
  auto* cam = world.CreateObject("Camera");
  cam->transform().SetPosition({0, 5, -10});
  cam->AddComponent<engine::AudioListener>();
  // The listener's place reaches the output during a step, so each move below is followed by one.
  world.Step(DT);
  EXPECT_EQ(out().listenerPosition(), engine::Vec3(0, 5, -10));
  cam->transform().SetPosition({1, 1, 1});
  world.Step(DT);
  EXPECT_EQ(out().listenerPosition(), engine::Vec3(1, 1, 1));
}

TEST_F(AudioService, AClipFieldIsAuthoredByNameAndLoadsOnFirstUse) {
  auto* o = world.CreateObject("Speaker");
  auto* source = o->AddComponent<engine::AudioSource>();
  auto errors = engine::ReadComponentFields(*source, nlohmann::json{{"clip", "pickup"}, {"volume", 0.5}});
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(source->clip.name(), "pickup");
  // Guards the Get() on the next line, which would otherwise dereference null if the clip did not
  // load.
  ASSERT_TRUE(source->clip);
  EXPECT_EQ(source->clip.Get()->name, "pickup");
  // Writes back the plain name that was read, so saving a component keeps the clip reference as
  // authored.
  EXPECT_EQ(engine::WriteComponentFields(*source)["clip"], "pickup");
}

TEST_F(AudioService, AnUnknownClipFieldReadsAsNoClipAndPlaysNothing) {
  engine::LogCapture log;
  auto* o = world.CreateObject("Speaker");
  auto* source = o->AddComponent<engine::AudioSource>();
  source->clip = engine::AudioClipRef(std::string("missing_clip"));
  // Played twice to show that a clip that cannot be found is logged once, not on each attempt.
  source->Play();
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(out().played().empty());
  EXPECT_EQ(log.Count("missing_clip"), 1u);
}

}  // namespace
