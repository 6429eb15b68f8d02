// Runs the real game in a window (under Xvfb when there is no display) on the menu, as a desktop window
// and as a phone held upright, opens the shop with a scripted click, and checks the pictures: not blank,
// the character preview drawn on its stage, the themed tabs and the play button where the layout puts
// them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ScreenshotKit.h"

namespace {

// Running the game for a picture and reading its pixels are shared with the other screens' pictures.
using namespace shot_kit;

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
