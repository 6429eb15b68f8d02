// The GL backend in this process: a hidden window (through SDL's offscreen driver when there is no
// display) and a camera that draws into a render texture read back on the CPU.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace {

struct GLWorld : ::testing::Test {
  engine::World world;
  engine::WorldScope scope{world};

  void SetUp() override {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    world.Service<engine::Platform>().headless = false;
    engine::WindowSettings s;
    s.width = 320;
    s.height = 240;
    s.hidden = true;
    s.vsync = false;
    std::string error;
    if (!world.Service<engine::Window>().Open(s, error)) GTEST_SKIP() << "no OpenGL window: " << error;
  }
};

}  // namespace

TEST_F(GLWorld, ACameraDrawsIntoARenderTextureThatReadsBack) {
  auto* camObj = world.CreateObject("Map Camera");
  camObj->transform().SetPosition({0, 0, -5});
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->backgroundColor = engine::Color(1, 0, 0, 1);
  cam->targetTexture = std::make_shared<engine::RenderTexture>(64, 32, 16);
  auto* box = world.CreateObject("Box")->AddComponent<engine::MeshRenderer>();
  box->material.color = engine::Color(0, 1, 0, 1);
  box->material.unlit = true;
  auto* hidden = world.CreateObject("Hidden box");
  hidden->transform().SetPosition({1.5f, 0, 0});
  hidden->SetLayer(5);
  hidden->AddComponent<engine::MeshRenderer>()->material = box->material;
  cam->cullingMask = ~(int64_t{1} << 5);  // every layer but 5

  auto& renderer = world.Service<engine::Renderer>();
  world.Step(1.0 / 60);
  ASSERT_TRUE(renderer.hasGraphics());
  EXPECT_EQ(renderer.stats().meshes, 1);
  auto picture = renderer.ReadPixels(*cam->targetTexture);
  ASSERT_EQ(picture->width(), 64);
  ASSERT_EQ(picture->height(), 32);
  EXPECT_EQ(picture->GetPixel(32, 16), engine::Color(0, 1, 0, 1));  // the box in the middle
  EXPECT_EQ(picture->GetPixel(2, 2), engine::Color(1, 0, 0, 1));    // the clear colour around it
  // The box on layer 5 to the right is not drawn by this camera.
  const int right = 32 + static_cast<int>(32 * 1.5f / (5 * std::tan(30 * engine::DEG2RAD) * 2));
  EXPECT_EQ(picture->GetPixel(right, 16), engine::Color(1, 0, 0, 1));

  // Drawing at once, outside the frame, after a change.
  cam->backgroundColor = engine::Color(0, 0, 1, 1);
  renderer.RenderCamera(*cam);
  EXPECT_EQ(renderer.ReadPixels(*cam->targetTexture)->GetPixel(2, 2), engine::Color(0, 0, 1, 1));
}

TEST_F(GLWorld, TheWindowShowsWhatTheMainCameraDrawsInItsViewport) {
  auto* camObj = world.CreateObject("Main Camera");
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->backgroundColor = engine::Color(0, 0, 1, 1);
  cam->rect = engine::Vec4(0.5f, 0, 0.5f, 1);  // the right half only
  auto* other = world.CreateObject("Left Camera")->AddComponent<engine::Camera>();
  other->backgroundColor = engine::Color(1, 1, 0, 1);
  other->rect = engine::Vec4(0, 0, 0.5f, 1);
  world.Step(1.0 / 60);
  std::vector<uint8_t> rgba;
  auto& window = world.Service<engine::Window>();
  ASSERT_TRUE(window.ReadPixels(rgba));
  auto at = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * window.width() + x) * 4;
    return std::array<int, 3>{rgba[i], rgba[i + 1], rgba[i + 2]};
  };
  EXPECT_EQ(at(300, 100), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(at(20, 100), (std::array<int, 3>{255, 255, 0}));
  world.Service<engine::Window>().Close();  // the renderer lets go of its device objects first
  world.Step(1.0 / 60);
  EXPECT_FALSE(world.Service<engine::Renderer>().hasGraphics());
}
