// The real game started straight into an offline match on the shipped maps, in a window under Xvfb:
// the match screen is drawn over the 3D view (the player panel, the clock, the weapon bar, the live
// ranking), and on the battle-royale island the minimap shows the overhead camera's picture.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "engine/render/Texture.h"

namespace fs = std::filesystem;

namespace {

constexpr int NO_GRAPHICS_EXIT = 3;  // the window run's status when it gets no window or GL context

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Pixel {
  int r, g, b;
};

struct Shot {
  int exitCode = -1;
  std::string output, loadError;
  std::shared_ptr<engine::Texture> picture;

  Pixel At(int x, int yFromTop) const {
    const engine::Color c = picture->GetPixel(x, picture->height() - 1 - yFromTop);
    return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
            static_cast<int>(c.b * 255 + 0.5f)};
  }
  // Colours in a rectangle, at 4 bits a channel: a view that drew nothing has one or two.
  size_t Colours(int x0, int y0, int x1, int y1) const {
    std::set<int> seen;
    for (int y = y0; y < y1; y += 3)
      for (int x = x0; x < x1; x += 3) {
        const Pixel p = At(x, y);
        seen.insert((p.r >> 4) << 8 | (p.g >> 4) << 4 | (p.b >> 4));
      }
    return seen.size();
  }
  template <typename Test>
  double Share(int x0, int y0, int x1, int y1, Test test) const {
    int hit = 0, all = 0;
    for (int y = y0; y < y1; y += 2)
      for (int x = x0; x < x1; x += 2, ++all) hit += test(At(x, y)) ? 1 : 0;
    return all ? static_cast<double>(hit) / all : 0;
  }
};

// The theme's dark navy panels and (a little lighter over a bright floor) its see-through chips.
bool Panel(Pixel p) {
  return p.r < 70 && p.g < 75 && p.b > p.r + 5 && p.b < 120;
}
bool NotPanel(Pixel p) {
  return !Panel(p);
}
bool Bright(Pixel p) {
  return p.r > 200 && p.g > 200 && p.b > 200;
}
bool Green(Pixel p) {
  return p.g > p.r + 20 && p.g > p.b + 20;
}

Shot Take(const fs::path& dir, const std::string& name, const std::string& map, const std::string& rule) {
  const fs::path binary = fs::path(ARENA_BINARY_DIR) / "apps/arena/arena";
  Shot shot;
  if (!fs::exists(binary)) {
    shot.output = binary.string() + " is missing: build the arena target first";
    return shot;
  }
  const fs::path png = dir / (name + ".png"), log = dir / (name + ".log");
  std::string wrap, env;
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    if (OnPath("xvfb-run"))
      wrap = "xvfb-run -a -s '-screen 0 1280x1280x24' ";
    else
      env = "SDL_VIDEODRIVER=offscreen ";
  }
  const std::string cmd = env + wrap + Quote(binary.string()) + " --offline --map " + map + " --rule " +
                          rule + " --bots 3 --seed 5 --screenshot " + Quote(png.string()) +
                          " --frames 150 --size 1280x720 --data-dir " +
                          Quote((dir / (name + "-profile")).string()) + " > " + Quote(log.string()) + " 2>&1";
  const int status = std::system(cmd.c_str());
  std::ifstream f(log);
  shot.output.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  shot.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (shot.exitCode == 0) shot.picture = engine::Texture::Load(png.string(), shot.loadError);
  return shot;
}

class MapHudScreenshot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* keep = std::getenv("ARENA_SHOT_DIR");
    dir_ = keep && *keep ? fs::path(keep)
                         : fs::temp_directory_path() / ("arena-map-hud-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    arena_ = Take(dir_, "hud-arena01", "Arena01", "DeathMatch");
    island_ = Take(dir_, "hud-brmap01", "BRMap01", "BattleRoyale");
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
    EXPECT_GT(s.Share(20, 20, 330, 50, Panel), 0.5) << "no player panel";
    EXPECT_GT(s.Share(24, 28, 90, 60, Bright), 0.05) << "no level text";
    EXPECT_GT(s.Share(580, 20, 700, 56, Panel), 0.4) << "no clock";
    EXPECT_GT(s.Share(390, 640, 500, 700, Panel), 0.3) << "no weapon in the bar";
    EXPECT_GT(s.Share(1010, 20, 1260, 130, Panel), 0.5) << "no ranking";
    EXPECT_GT(s.Share(420, 200, 860, 560, NotPanel), 0.95) << "the middle belongs to the 3D view";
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
