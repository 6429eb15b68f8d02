// Runs the real game in a window (under Xvfb when there is no display) on the sandbox scene, takes its
// screenshot and checks the colours at known places of the scene's widgets and objects, so a broken
// renderer, UI painter or layout fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ScreenshotKit.h"

namespace {

// Running the game for a picture and reading its pixels are shared with the other screens' pictures.
using namespace shot_kit;

constexpr int WIDTH = 1280, HEIGHT = 720;

class SandboxScreenshot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("arena-screenshot-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    shot_ = Take(dir_, "sandbox", WIDTH, HEIGHT, "--scene Sandbox", 10);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    shot_ = {};
  }

  void SetUp() override {
    if (shot_.exitCode == NO_GRAPHICS_EXIT)
      GTEST_SKIP() << "neither Xvfb nor an OpenGL context could be had:\n" << shot_.output;
    ASSERT_EQ(shot_.exitCode, 0) << shot_.output;
    ASSERT_TRUE(shot_.picture) << shot_.loadError;
  }

  static Pixel At(int x, int yFromTop) { return shot_.At(x, yFromTop); }
  static void ExpectColour(const char* what, int x, int y, unsigned rgb) {
    const Pixel p = At(x, y);
    const int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    EXPECT_TRUE(std::abs(p.r - r) <= 3 && std::abs(p.g - g) <= 3 && std::abs(p.b - b) <= 3)
        << what << " at (" << x << ", " << y << ") is " << p.r << "," << p.g << "," << p.b << " instead of "
        << r << "," << g << "," << b;
  }

  static fs::path dir_;
  static Shot shot_;
};

fs::path SandboxScreenshot::dir_;
Shot SandboxScreenshot::shot_;

}  // namespace

// One run of the game serves every check (each test case of a suite would start it again).
TEST_F(SandboxScreenshot, ShowsTheWidgetsAndTheLitArenaWhereTheSceneAndLayoutPutThem) {
  ASSERT_EQ(shot_.picture->width(), WIDTH);
  ASSERT_EQ(shot_.picture->height(), HEIGHT);

  // The panel's widgets: 14 px padding and 10 px spacing from the top of a panel at (20, 20), one row
  // each.
  ExpectColour("panel background", 330, 650, 0x1E2430);
  ExpectColour("button", 44, 100, 0x2F80ED);
  ExpectColour("toggle check mark", 50, 148, 0x27AE60);
  ExpectColour("toggle box", 37, 135, 0xF2F2F2);
  ExpectColour("slider fill up to 60 %", 100, 186, 0xF2C94C);
  ExpectColour("slider track past the handle", 300, 186, 0x3C4658);
  ExpectColour("input field", 300, 226, 0xFFFFFF);
  ExpectColour("health bar filled to 70 %", 60, 328, 0xEB5757);
  ExpectColour("health bar's empty part", 220, 328, 0x3C4658);
  ExpectColour("first list entry", 43, 428, 0x2A3342);
  ExpectColour("list background between entries", 200, 448, 0x151A22);

  // The arena behind the panel.
  ExpectColour("sky (the camera's clear colour)", 1200, 40, 0x73A6D9);
  const Pixel floor = At(900, 600);
  EXPECT_TRUE(floor.g > floor.r + 20 && floor.g > floor.b + 20)
      << "floor " << floor.r << "," << floor.g << "," << floor.b;
  // Lit: neither black nor the flat authored colour at full strength.
  EXPECT_GT(floor.g, 60);
  EXPECT_LT(floor.g, 250);
  const Pixel wall = At(640, 245);
  EXPECT_TRUE(wall.r > wall.b + 25 && wall.r > 60) << "wall " << wall.r << "," << wall.g << "," << wall.b;
  // The Knight of the line-up (at (4.5, 0, -2)) carries an over-head label 2.35 above its feet: a
  // translucent plate with its name and a health bar filled to 75 %, drawn over the arena.
  ExpectColour("over-head health bar, filled part", 800, 350, 0x6FCF52);
  ExpectColour("over-head health bar, empty part", 915, 350, 0x3C4658);
  const Pixel plate = At(763, 322);
  EXPECT_TRUE(plate.r < 60 && plate.g < 80 && plate.b < 70)
      << "plate " << plate.r << "," << plate.g << "," << plate.b;

  // The Knight is outlined in cyan: the rim outside its left arm (x 806..810 on row 400).
  ExpectColour("outline left of the Knight's arm", 808, 400, 0x2FE0FF);
  ExpectColour("outline left of the Knight's leg", 813, 440, 0x2FE0FF);

  // The camera looks at the runner's chest.
  const Pixel chest = At(640, 360);
  EXPECT_TRUE(chest.r > 120 && chest.r > chest.g + 60 && chest.r > chest.b + 60)
      << "chest " << chest.r << "," << chest.g << "," << chest.b;
}
