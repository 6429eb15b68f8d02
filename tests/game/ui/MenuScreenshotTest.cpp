// Runs the real game in a window (under Xvfb when there is no display) on the menu, as a desktop window
// and as a phone held upright, opens the shop with a scripted click, and checks the pictures: not blank,
// the character preview drawn on its stage, the themed tabs and the play button where the layout puts
// them.
#include <gtest/gtest.h>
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
constexpr unsigned BACKDROP = 0x101726;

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

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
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
  // Colours in use, at 4 bits a channel: a blank or single-colour picture has one or two.
  size_t Colours() const {
    std::set<int> seen;
    for (int y = 0; y < picture->height(); y += 3)
      for (int x = 0; x < picture->width(); x += 3) {
        const Pixel p = At(x, y);
        seen.insert((p.r >> 4) << 8 | (p.g >> 4) << 4 | (p.b >> 4));
      }
    return seen.size();
  }
  // The share of a rectangle's pixels that are not the backdrop: the preview model covers its stage.
  double Covered(int x0, int y0, int x1, int y1) const {
    int covered = 0, all = 0;
    const int br = (BACKDROP >> 16) & 255, bg = (BACKDROP >> 8) & 255, bb = BACKDROP & 255;
    for (int y = y0; y < y1; y += 2)
      for (int x = x0; x < x1; x += 2) {
        const Pixel p = At(x, y);
        ++all;
        if (std::abs(p.r - br) + std::abs(p.g - bg) + std::abs(p.b - bb) > 40) ++covered;
      }
    return all ? static_cast<double>(covered) / all : 0;
  }
};

Shot Take(const fs::path& dir, const std::string& name, int width, int height, const std::string& extra) {
  const fs::path binary = fs::path(ARENA_BINARY_DIR) / "apps/arena/arena";
  Shot shot;
  if (!fs::exists(binary)) {
    shot.output = binary.string() + " is missing: build the arena target first";
    return shot;
  }
  const fs::path png = dir / (name + ".png"), log = dir / (name + ".log");
  std::string wrap, env;
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    const int side = std::max(width, height);
    if (OnPath("xvfb-run"))
      wrap = "xvfb-run -a -s '-screen 0 " + std::to_string(side) + "x" + std::to_string(side) + "x24' ";
    else
      env = "SDL_VIDEODRIVER=offscreen ";  // no X server at all: render through EGL
  }
  // A fresh profile for each picture: Knight, the bare head and the rifle, 500 gold.
  const std::string cmd = env + wrap + Quote(binary.string()) + " --screenshot " + Quote(png.string()) +
                          " --frames 12 --size " + std::to_string(width) + "x" + std::to_string(height) +
                          " --data-dir " + Quote((dir / (name + "-profile")).string()) + " " + extra + " > " +
                          Quote(log.string()) + " 2>&1";
  const int status = std::system(cmd.c_str());
  shot.output = ReadAll(log);
  shot.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (shot.exitCode == 0) {
    std::string error;
    shot.picture = engine::Texture::Load(png.string(), error);
    shot.loadError = error;
  }
  return shot;
}

class MenuScreenshot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("arena-menu-shots-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    menu_ = Take(dir_, "menu", 1280, 720, "");
    shop_ = Take(dir_, "shop", 1280, 720, "--click Canvas/Side/Tabs/ShopTab");
    phone_ = Take(dir_, "phone", 1080, 1920, "--click Canvas/Side/Tabs/ShopTab");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static void Check(const Shot& s) {
    if (s.exitCode == NO_GRAPHICS_EXIT)
      GTEST_SKIP() << "neither Xvfb nor an OpenGL context could be had:\n" << s.output;
    ASSERT_EQ(s.exitCode, 0) << s.output;
    ASSERT_TRUE(s.picture) << s.loadError;
  }
  static void ExpectAmber(const Shot& s, const char* what, int x, int y) {
    const Pixel p = s.At(x, y);
    EXPECT_TRUE(p.r > 220 && p.g > 150 && p.g < 200 && p.b < 80)
        << what << " at (" << x << ", " << y << ") is " << p.r << "," << p.g << "," << p.b;
  }

  static fs::path dir_;
  static Shot menu_, shop_, phone_;
};

fs::path MenuScreenshot::dir_;
Shot MenuScreenshot::menu_, MenuScreenshot::shop_, MenuScreenshot::phone_;

}  // namespace

TEST_F(MenuScreenshot, TheMenuShowsThePreviewModelOnItsStageAndTheThemedPanels) {
  Check(menu_);
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_EQ(menu_.picture->width(), 1280);
  EXPECT_GT(menu_.Colours(), 30u);
  // The character stands in the middle of the stage, left of the side panel.
  EXPECT_GT(menu_.Covered(330, 170, 470, 480), 0.5) << "no character on the stage";
  // Beside it, away from the stage, only the backdrop.
  EXPECT_LT(menu_.Covered(20, 200, 120, 400), 0.02);
  ExpectAmber(menu_, "the selected LOADOUT tab", 830, 102);
  ExpectAmber(menu_, "the PLAY button", 860, 640);
}

TEST_F(MenuScreenshot, TheShopOpensOnItsTabWithTheListBesideThePreview) {
  Check(shop_);
  if (HasFatalFailure() || IsSkipped()) return;
  EXPECT_GT(shop_.Colours(), 30u);
  EXPECT_GT(shop_.Covered(330, 170, 470, 480), 0.5) << "no character on the stage";
  ExpectAmber(shop_, "the selected SHOP tab", 980, 102);
  // The first category divider's rule under "CHARACTERS".
  bool rule = false;
  for (int y = 215; y < 240 && !rule; ++y) {
    const Pixel p = shop_.At(1000, y);
    rule = p.r > 220 && p.g > 150 && p.b < 80;
  }
  EXPECT_TRUE(rule) << "no divider rule in the shop list";
}

TEST_F(MenuScreenshot, OnAPhoneHeldUprightThePreviewSitsAboveTheShop) {
  Check(phone_);
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_EQ(phone_.picture->width(), 1080);
  ASSERT_EQ(phone_.picture->height(), 1920);
  EXPECT_GT(phone_.Colours(), 30u);
  // The stage fills the upper part, the tabs and list the lower part.
  EXPECT_GT(phone_.Covered(470, 300, 610, 800), 0.5) << "no character on the stage";
  const Pixel tab = phone_.At(400, 1030);
  EXPECT_TRUE(tab.r > 220 && tab.g > 150 && tab.b < 80)
      << "SHOP tab " << tab.r << "," << tab.g << "," << tab.b;
}
