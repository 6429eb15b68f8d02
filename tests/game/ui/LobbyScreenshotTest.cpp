// The online screens in a real window (under Xvfb when there is no display): the ways online on a
// desktop window and on a phone held upright, and the create dialog, in the shared theme.
#include <gtest/gtest.h>

#include "game/ui/ScreenshotKit.h"

using namespace shot_kit;

namespace {

class LobbyScreenshot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("arena-lobby-shots-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    lobby_ = Take(dir_, "lobby", 1280, 720, "--scene Lobby");
    phone_ = Take(dir_, "phone", 1080, 1920, "--scene Lobby");
    // Offline play opens the room actions without a server; the create dialog opens over them.
    create_ = Take(dir_, "create", 1280, 720,
                   "--scene Lobby --click Canvas/Disconnected/Card/Offline --click "
                   "Canvas/Connected/Actions/Column/Create");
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
  static void Expect(const Shot& s, const char* what, int x, int y, bool (*looks)(const Pixel&)) {
    const Pixel p = s.At(x, y);
    EXPECT_TRUE(looks(p)) << what << " at (" << x << ", " << y << ") is " << p.r << "," << p.g << "," << p.b;
  }
  static bool Amber(const Pixel& p) { return p.r > 220 && p.g > 150 && p.g < 200 && p.b < 80; }
  static bool Blue(const Pixel& p) { return p.b > 220 && p.r < 80 && p.g > 80 && p.g < 130; }
  static bool Panel(const Pixel& p) { return p.r < 40 && p.g < 50 && p.b > 40 && p.b < 80; }

  static fs::path dir_;
  static Shot lobby_, phone_, create_;
};

fs::path LobbyScreenshot::dir_;
Shot LobbyScreenshot::lobby_, LobbyScreenshot::phone_, LobbyScreenshot::create_;

}  // namespace

TEST_F(LobbyScreenshot, TheWaysOnlineSitOnAPanelInTheThemesColours) {
  Check(lobby_);
  if (HasFatalFailure() || IsSkipped()) return;
  EXPECT_GT(lobby_.Colours(), 12u);
  Expect(lobby_, "the CONNECT TO SERVER button", 640, 270, Amber);
  Expect(lobby_, "the BEST REGION button", 640, 340, Blue);
  Expect(lobby_, "the panel around them", 380, 560, Panel);
  EXPECT_LT(lobby_.Covered(40, 200, 300, 600), 0.02) << "beside the panel only the backdrop";
}

TEST_F(LobbyScreenshot, OnAPhoneHeldUprightThePanelFillsTheWidth) {
  Check(phone_);
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_EQ(phone_.picture->width(), 1080);
  // The canvas is 720 units wide there: the panel spans nearly all of it, the buttons too.
  Expect(phone_, "the CONNECT TO SERVER button near the left edge", 130, 666, Amber);
  Expect(phone_, "the CONNECT TO SERVER button near the right edge", 950, 666, Amber);
}

TEST_F(LobbyScreenshot, TheCreateDialogShowsItsFormOverTheDimmedLobby) {
  Check(create_);
  if (HasFatalFailure() || IsSkipped()) return;
  Expect(create_, "the PLAY NOW button", 372, 606, Amber);
  Expect(create_, "the WAITING ROOM button", 578, 606, Blue);
  // The lobby's CREATE ROOM button shows through the backdrop, darker than itself.
  const Pixel dimmed = create_.At(1200, 125);
  EXPECT_TRUE(dimmed.r > 60 && dimmed.r < 200 && dimmed.b < 60)
      << dimmed.r << "," << dimmed.g << "," << dimmed.b;
}

// Scripted clicks go in the given order, each waiting for its element: the room actions are shown only
// once offline play is chosen, so a click on them first waits for ever and is reported at the end,
// and the offline click after it is never made.
TEST_F(LobbyScreenshot, AScriptedClickWaitsForItsElementAndOneNeverShownIsReported) {
  const Shot s = Take(dir_, "order", 640, 360,
                      "--scene Lobby --click Canvas/Connected/Actions/Column/Create --click "
                      "Canvas/Disconnected/Card/Offline");
  Check(s);
  if (HasFatalFailure() || IsSkipped()) return;
  EXPECT_NE(s.output.find("--click: no active UI element \"Canvas/Connected/Actions/Column/Create\" before "
                          "the run ended"),
            std::string::npos)
      << s.output;
  EXPECT_EQ(s.output.find("Canvas/Disconnected/Card/Offline\""), std::string::npos) << s.output;
}
