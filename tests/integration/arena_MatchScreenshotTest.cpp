// The real game in a window (under Xvfb when there is no display), started straight into an offline
// match per mode with --offline, a picture taken a few seconds in: the follow camera stands over the
// local player's character (its yellow ring in the middle of the picture), the map fills the view
// rather than the sky, and the picture is a scene, not a blank or flat one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/render/Texture.h"

namespace fs = std::filesystem;

namespace {

constexpr int NO_GRAPHICS_EXIT = 3;  // the window run's status when it gets no window or GL context
constexpr int WIDTH = 1280, HEIGHT = 720;

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct Shot {
  int exitCode = -1;
  std::string output, loadError;
  std::shared_ptr<engine::Texture> picture;

  engine::Color At(int x, int yFromTop) const {
    return picture->GetPixel(x, picture->height() - 1 - yFromTop);
  }
  size_t Colours() const {
    std::set<int> seen;
    for (int y = 0; y < picture->height(); y += 3)
      for (int x = 0; x < picture->width(); x += 3) {
        const engine::Color c = At(x, y);
        seen.insert(static_cast<int>(c.r * 15) << 8 | static_cast<int>(c.g * 15) << 4 |
                    static_cast<int>(c.b * 15));
      }
    return seen.size();
  }
  // The share of a rectangle's pixels that pass `test`.
  template <typename F>
  double Share(int x0, int y0, int x1, int y1, F&& test) const {
    int hit = 0, all = 0;
    for (int y = y0; y < y1; y += 2)
      for (int x = x0; x < x1; x += 2) {
        ++all;
        hit += test(At(x, y)) ? 1 : 0;
      }
    return all ? static_cast<double>(hit) / all : 0;
  }
};

// The sky behind every map (the camera's background colour, #8EC5E8 on the maps).
bool Sky(const engine::Color& c) {
  return std::abs(c.r - 0x8E / 255.f) + std::abs(c.g - 0xC5 / 255.f) + std::abs(c.b - 0xE8 / 255.f) < 0.06f;
}
// The local player's ring and outline: a strong yellow.
bool LocalYellow(const engine::Color& c) {
  return c.r > 0.8f && c.g > 0.7f && c.b < 0.45f && c.r - c.b > 0.45f;
}

Shot Take(const fs::path& dir, const std::string& map, const std::string& rule) {
  const fs::path binary = fs::path(ARENA_BINARY_DIR) / "apps/arena/arena";
  const fs::path png = dir / (map + ".png"), log = dir / (map + ".log");
  std::string wrap, env;
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    if (OnPath("xvfb-run"))
      wrap = "xvfb-run -a -s '-screen 0 1280x1280x24' ";
    else
      env = "SDL_VIDEODRIVER=offscreen ";
  }
  // Four seconds of play at 60 frames a second: the match has started and the camera has found the player.
  const std::string cmd = env + wrap + binary.string() + " --offline --map " + map + " --rule " + rule +
                          " --bots 7 --seed 3 --screenshot " + png.string() + " --frames 240 --size " +
                          std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) + " --data-dir " +
                          (dir / (map + "-profile")).string() + " > " + log.string() + " 2>&1";
  Shot shot;
  const int status = std::system(cmd.c_str());
  shot.output = ReadAll(log);
  shot.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (shot.exitCode == 0) shot.picture = engine::Texture::Load(png.string(), shot.loadError);
  return shot;
}

struct MapCase {
  const char* map;
  const char* rule;
};

class MatchScreenshot : public ::testing::TestWithParam<MapCase> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("arena-match-shots-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_P(MatchScreenshot, AFewSecondsInTheCameraShowsThePlayerOnTheMap) {
  const Shot shot = Take(dir_, GetParam().map, GetParam().rule);
  if (shot.exitCode == NO_GRAPHICS_EXIT) GTEST_SKIP() << "no window or OpenGL context:\n" << shot.output;
  ASSERT_EQ(shot.exitCode, 0) << shot.output;
  ASSERT_TRUE(shot.picture) << shot.loadError;
  ASSERT_EQ(shot.picture->width(), WIDTH);
  EXPECT_GT(shot.Colours(), 40u);
  // The map, not the sky, fills most of the view.
  EXPECT_LT(shot.Share(0, 0, WIDTH, HEIGHT, Sky), 0.4);
  // The player's character stands in the middle, marked by its yellow ring.
  EXPECT_GT(shot.Share(WIDTH / 2 - 120, HEIGHT / 2 - 100, WIDTH / 2 + 120, HEIGHT / 2 + 140, LocalYellow),
            0.008)
      << "no local player in the middle of the picture";
}

INSTANTIATE_TEST_SUITE_P(Modes, MatchScreenshot,
                         ::testing::Values(MapCase{"Arena01", "DeathMatch"},
                                           MapCase{"Team01", "TeamDeathMatch"},
                                           MapCase{"BRMap01", "BattleRoyale"}),
                         [](const auto& info) { return std::string(info.param.rule); });

}  // namespace
