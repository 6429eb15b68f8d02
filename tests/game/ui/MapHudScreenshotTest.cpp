// The real game started straight into an offline match on the shipped maps, in a window under Xvfb:
// the match screen is drawn over the 3D view (the player panel, the clock, the weapon bar, the live
// ranking), and on the battle-royale island the minimap shows the overhead camera's picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/ui/ScreenshotKit.h"

namespace fs = std::filesystem;

namespace {

using shot_kit::NO_GRAPHICS_EXIT;
using shot_kit::Pixel;
using shot_kit::Shot;

// The theme's dark navy panels and (a little lighter over a bright floor) its see-through chips.
bool HudPanel(Pixel p) {
  return p.r < 70 && p.g < 75 && p.b > p.r + 5 && p.b < 120;
}
bool NotHudPanel(Pixel p) {
  return !HudPanel(p);
}
bool HudBright(Pixel p) {
  return p.r > 200 && p.g > 200 && p.b > 200;
}
bool Green(Pixel p) {
  return p.g > p.r + 20 && p.g > p.b + 20;
}

Shot TakeMatch(const fs::path& dir, const std::string& name, const std::string& map,
               const std::string& rule) {
  return shot_kit::Take(dir, name, 1280, 720,
                        "--offline --map " + map + " --rule " + rule + " --bots 3 --seed 5", 150);
}

class MapHudScreenshot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* keep = std::getenv("ARENA_SHOT_DIR");
    dir_ = keep && *keep ? fs::path(keep)
                         : fs::temp_directory_path() / ("arena-map-hud-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    arena_ = TakeMatch(dir_, "hud-arena01", "Arena01", "DeathMatch");
    island_ = TakeMatch(dir_, "hud-brmap01", "BRMap01", "BattleRoyale");
  }
  static void TearDownTestSuite() {
    if (const char* keep = std::getenv("ARENA_SHOT_DIR"); keep && *keep) return;
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static void Check(const Shot& s) {
    if (s.exitCode == NO_GRAPHICS_EXIT)
      GTEST_SKIP() << "neither Xvfb nor an OpenGL context could be had:\n" << s.output;
    ASSERT_EQ(s.exitCode, 0) << s.output;
    ASSERT_TRUE(s.picture) << s.loadError;
  }
  // The match screen's fixed parts: the player panel with its level, the clock, the weapon bar and the
  // live ranking; between them the 3D view.
  static void ExpectScreenOverView(const Shot& s) {
    EXPECT_GT(s.Share(20, 20, 330, 50, HudPanel), 0.5) << "no player panel";
    EXPECT_GT(s.Share(24, 28, 90, 60, HudBright), 0.05) << "no level text";
    EXPECT_GT(s.Share(580, 20, 700, 56, HudPanel), 0.4) << "no clock";
    EXPECT_GT(s.Share(390, 640, 500, 700, HudPanel), 0.3) << "no weapon in the bar";
    EXPECT_GT(s.Share(1010, 20, 1260, 130, HudPanel), 0.5) << "no ranking";
    EXPECT_GT(s.Share(420, 200, 860, 560, NotHudPanel), 0.95) << "the middle belongs to the 3D view";
    EXPECT_GT(s.Colours(420, 200, 860, 560), 20u) << "no 3D view drawn in the middle";
  }

  static fs::path dir_;
  static Shot arena_, island_;
};

fs::path MapHudScreenshot::dir_;
Shot MapHudScreenshot::arena_, MapHudScreenshot::island_;

}  // namespace

TEST_F(MapHudScreenshot, ADeathmatchShowsTheScreenOverTheArena) {
  Check(arena_);
  if (HasFatalFailure() || IsSkipped()) return;
  ExpectScreenOverView(arena_);
}

TEST_F(MapHudScreenshot, TheIslandsMinimapShowsTheCapturedPicture) {
  Check(island_);
  if (HasFatalFailure() || IsSkipped()) return;
  ExpectScreenOverView(island_);
  // The island's grass, seen from above, fills the minimap's frame under the player panel.
  EXPECT_GT(island_.Share(30, 185, 200, 350, Green), 0.4) << "no captured picture in the minimap";
}
