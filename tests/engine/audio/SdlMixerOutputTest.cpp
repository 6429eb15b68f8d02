/*
 * Runs the SDL mixer output through the life of its voices with one real clip. SetUp opens an
 * output and loads the clip from the content folder; the tests then start, pause and stop voices
 * and ask whether they still play. Start returns 0 when it refuses a voice, and any other value
 * stands for that one voice, even after a later voice has started.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/SdlMixerOutput.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"

namespace {

// SDL's dummy audio driver mixes into nothing, so the output runs without a sound card.
struct SdlMixerOutputOnDummyDriver : ::testing::Test {
  engine::World world;
  engine::WorldScope scope{world};
  std::unique_ptr<engine::AudioOutput> out;
  std::shared_ptr<const engine::AudioClip> clip;

  void SetUp() override {
    // SDL reads this variable when its audio starts, so it must be set before the output is
    // opened. The 1 replaces a value already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    out = engine::OpenSdlMixerOutput(error);
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so no test uses a null
    // output.
    if (!out) GTEST_SKIP() << "no SDL audio: " << error;
    world.Service<engine::Platform>().contentDir = ARENA_SOURCE_DIR "/content";
    clip = world.Service<engine::Audio>().LoadClip("explosion");
    ASSERT_TRUE(clip);
  }
};

TEST_F(SdlMixerOutputOnDummyDriver, AVoiceIsPlayingUntilStopped) {
  engine::VoiceParams p;
  const engine::VoiceId v = out->Start(*clip, p);
  ASSERT_NE(v, 0u);
  EXPECT_TRUE(out->IsPlaying(v));
  out->Update(v, 0.5f, true, {3, 0, 3});
  out->Stop(v);
  EXPECT_FALSE(out->IsPlaying(v));
}

TEST_F(SdlMixerOutputOnDummyDriver, AnOldVoiceDoesNotClaimTheChannelItsSuccessorGot) {
  engine::VoiceParams p;
  const engine::VoiceId first = out->Start(*clip, p);
  out->Stop(first);
  const engine::VoiceId second = out->Start(*clip, p);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  EXPECT_FALSE(out->IsPlaying(first));
  EXPECT_TRUE(out->IsPlaying(second));
  out->Stop(first);  // must not stop the successor
  EXPECT_TRUE(out->IsPlaying(second));
}

TEST_F(SdlMixerOutputOnDummyDriver, WhenEveryChannelIsBusyANewVoiceIsRefused) {
  engine::VoiceParams p;
  p.loop = true;
  std::vector<engine::VoiceId> voices;
  // Looping keeps the early voices from ending by themselves while later ones start. The test
  // assumes fewer than 64 channels: the first voice gets one and the 64th gets 0.
  for (int i = 0; i < 64; ++i) voices.push_back(out->Start(*clip, p));
  EXPECT_NE(voices.front(), 0u);
  EXPECT_EQ(voices.back(), 0u);
}

TEST_F(SdlMixerOutputOnDummyDriver, AClipWithoutAFileIsRefused) {
  engine::AudioClip made;
  made.name = "made in code";
  EXPECT_EQ(out->Start(made, {}), 0u);
}

TEST_F(SdlMixerOutputOnDummyDriver, PausedVoicesStillCountAsPlaying) {
  out->SetPaused(true);
  const engine::VoiceId v = out->Start(*clip, {});
  ASSERT_NE(v, 0u);
  EXPECT_TRUE(out->IsPlaying(v));
  out->SetPaused(false);
  EXPECT_TRUE(out->IsPlaying(v));
}

}  // namespace
