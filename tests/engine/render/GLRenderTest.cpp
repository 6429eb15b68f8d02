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
#include "engine/render/Outline.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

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
  box->material().color = engine::Color(0, 1, 0, 1);
  box->material().unlit = true;
  auto* hidden = world.CreateObject("Hidden box");
  hidden->transform().SetPosition({1.5f, 0, 0});
  hidden->SetLayer(5);
  hidden->AddComponent<engine::MeshRenderer>()->SetMaterial(box->material());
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

TEST_F(GLWorld, TexturesShowOnMeshesAndOnUIImages) {
  auto* cam = world.CreateObject("Camera")->AddComponent<engine::Camera>();
  cam->transform().SetPosition({0, 0, -3});
  cam->backgroundColor = engine::Color(0, 0, 0, 1);
  // A picture with a red left half and a green right half on an unlit quad facing the camera; wide
  // enough that filtering blends only around its middle.
  auto picture = std::make_shared<engine::Texture>(16, 1);
  for (int x = 0; x < 16; ++x)
    picture->SetPixel(x, 0, x < 8 ? engine::Color(1, 0, 0, 1) : engine::Color(0, 1, 0, 1));
  auto* quad = world.CreateObject("Quad")->AddComponent<engine::MeshRenderer>();
  quad->primitive = engine::PrimitiveType::Quad;
  quad->transform().SetLocalScale({4, 4, 1});
  quad->material().unlit = true;
  quad->material().textureOverride = picture;
  // The same picture in the UI, in the top-left corner of the screen.
  auto* canvas = world.CreateObject("Canvas");
  canvas->AddComponent<engine::Canvas>();
  auto* icon = world.CreateObject("Icon", canvas);
  auto* rt = icon->AddComponent<engine::RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = engine::Vec2(0, 1);
  rt->sizeDelta = engine::Vec2(40, 20);
  auto* image = icon->AddComponent<engine::Image>();
  image->SetTexture(picture);
  world.Step(1.0 / 60);

  std::vector<uint8_t> rgba;
  auto& window = world.Service<engine::Window>();
  ASSERT_TRUE(window.ReadPixels(rgba));
  auto at = [&](int x, int yFromTop) {
    const size_t i = (static_cast<size_t>(yFromTop) * window.width() + x) * 4;
    return std::array<int, 3>{rgba[i], rgba[i + 1], rgba[i + 2]};
  };
  // The quad faces -Z, towards the camera: the texture's right is on the screen's right.
  EXPECT_EQ(at(120, 120), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(at(200, 120), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(at(5, 10), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(at(35, 10), (std::array<int, 3>{0, 255, 0}));
  // Changing the picture shows at the next frame.
  for (int x = 0; x < 8; ++x) picture->SetPixel(x, 0, engine::Color(0, 0, 1, 1));
  world.Step(1.0 / 60);
  ASSERT_TRUE(window.ReadPixels(rgba));
  EXPECT_EQ(at(5, 10), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(GLWorld, SeeThroughMaterialsBlendOverWhatIsBehindAndEachMaterialDrawsTheMesh) {
  auto* camObj = world.CreateObject("Camera");
  camObj->transform().SetPosition({0, 0, -5});
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->backgroundColor = engine::Color(0, 0, 0, 1);
  cam->targetTexture = std::make_shared<engine::RenderTexture>(64, 64, 24);
  auto unlit = [](engine::Color c) {
    engine::Material m;
    m.color = c;
    m.unlit = true;
    return m;
  };
  // A red wall behind, a half-faded white pane in front of its left half (added first, so order of
  // registration is not what puts it over the wall).
  auto* pane = world.CreateObject("Pane");
  pane->transform().SetPosition({-1, 0, -1});
  pane->transform().SetLocalScale({1.5f, 3, 0.1f});
  auto* paneRenderer = pane->AddComponent<engine::MeshRenderer>();
  paneRenderer->SetMaterial(unlit({1, 1, 1, 0.5f}));
  auto* wall = world.CreateObject("Wall");
  wall->transform().SetPosition({0, 0, 1});
  wall->transform().SetLocalScale({6, 6, 0.1f});
  auto* wallRenderer = wall->AddComponent<engine::MeshRenderer>();
  wallRenderer->SetMaterial(unlit({1, 0, 0, 1}));
  auto& renderer = world.Service<engine::Renderer>();
  world.Step(1.0 / 60);
  auto px = renderer.ReadPixels(*cam->targetTexture);
  auto near = [](engine::Color a, engine::Color b) {
    return std::abs(a.r - b.r) < 0.02f && std::abs(a.g - b.g) < 0.02f && std::abs(a.b - b.b) < 0.02f;
  };
  const engine::Color behindPane = px->GetPixel(20, 32), wallOnly = px->GetPixel(48, 32);
  EXPECT_TRUE(near(behindPane, {1, 0.5f, 0.5f, 1}))
      << behindPane.r << " " << behindPane.g << " " << behindPane.b;
  EXPECT_TRUE(near(wallOnly, {1, 0, 0, 1}));

  // Swapping the wall's material for a faded one lets the background through; putting it back
  // restores it.
  const auto kept = wallRenderer->materials();
  wallRenderer->SetMaterials({unlit({1, 0, 0, 0.25f})});
  world.Step(1.0 / 60);
  px = renderer.ReadPixels(*cam->targetTexture);
  EXPECT_TRUE(near(px->GetPixel(48, 32), {0.25f, 0, 0, 1}));
  wallRenderer->SetMaterials(kept);
  // A second, see-through material coats the wall in blue over its red.
  wallRenderer->SetMaterials({unlit({1, 0, 0, 1}), unlit({0, 0, 1, 0.5f})});
  world.Step(1.0 / 60);
  px = renderer.ReadPixels(*cam->targetTexture);
  EXPECT_TRUE(near(px->GetPixel(48, 32), {0.5f, 0, 0.5f, 1}));
  EXPECT_EQ(renderer.stats().meshes, 3);
  // No materials, nothing drawn.
  wallRenderer->SetMaterials({});
  world.Step(1.0 / 60);
  px = renderer.ReadPixels(*cam->targetTexture);
  EXPECT_TRUE(near(px->GetPixel(48, 32), {0, 0, 0, 1}));
}

TEST_F(GLWorld, AnOutlineDrawsARimAroundItsModelAndFollowsTheModelsChanges) {
  auto* camObj = world.CreateObject("Camera");
  camObj->transform().SetPosition({0, 0, -5});
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->backgroundColor = engine::Color(0, 0, 0, 1);
  cam->targetTexture = std::make_shared<engine::RenderTexture>(64, 64, 24);
  auto* character = world.CreateObject("Character");
  auto* body = world.CreateObject("Body", character);
  body->transform().SetLocalScale({1, 2, 1});
  auto* bodyRenderer = body->AddComponent<engine::MeshRenderer>();
  bodyRenderer->material().color = engine::Color(1, 0, 0, 1);
  bodyRenderer->material().unlit = true;
  auto* outline = character->AddComponent<engine::Outline>();
  outline->outlineColor = engine::Color(1, 1, 0, 1);
  outline->outlineWidth = 4;
  ASSERT_EQ(outline->renderers.size(), 1u);

  auto& renderer = world.Service<engine::Renderer>();
  auto shot = [&] {
    world.Step(1.0 / 60);
    return renderer.ReadPixels(*cam->targetTexture);
  };
  // The box's near face, 4.5 away, spans 64 / (2 * 4.5 * tan 30°) ≈ 12.3 pixels per unit: x 25.8 .. 38.2
  // and, 2 high, y 19.7 .. 44.3.
  auto px = shot();
  const engine::Color red(1, 0, 0, 1), yellow(1, 1, 0, 1), black(0, 0, 0, 1);
  EXPECT_EQ(px->GetPixel(32, 32), red);     // the model itself is not covered
  EXPECT_EQ(px->GetPixel(24, 32), yellow);  // 2.5 pixels left of its edge: the rim
  EXPECT_EQ(px->GetPixel(40, 32), yellow);
  EXPECT_EQ(px->GetPixel(32, 46), yellow);  // above its top
  EXPECT_EQ(px->GetPixel(18, 32), black);   // beyond the rim
  EXPECT_EQ(renderer.stats().outlines, 1);

  // A hand added to the model gets its rim once the outline takes its list again.
  auto* hand = world.CreateObject("Hand", character);
  hand->transform().SetLocalPosition({1.5f, 0, 0});
  hand->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
  auto* handRenderer = hand->AddComponent<engine::MeshRenderer>();
  handRenderer->SetMaterial(bodyRenderer->material());
  // The hand spans x ≈ 46.6 .. 52.4.
  EXPECT_EQ(shot()->GetPixel(54, 32), black);
  outline->SetEnabled(false);
  outline->RefreshRenderers();
  outline->SetEnabled(true);
  px = shot();
  EXPECT_EQ(px->GetPixel(54, 32), yellow);
  EXPECT_EQ(px->GetPixel(48, 32), red);
  EXPECT_EQ(renderer.stats().outlines, 2);

  // A hidden part has no rim; an outline switched off draws none at all.
  handRenderer->SetEnabled(false);
  px = shot();
  EXPECT_EQ(px->GetPixel(54, 32), black);
  EXPECT_EQ(px->GetPixel(24, 32), yellow);
  outline->SetEnabled(false);
  px = shot();
  EXPECT_EQ(px->GetPixel(24, 32), black);
  EXPECT_EQ(px->GetPixel(32, 32), red);
  EXPECT_EQ(renderer.stats().outlines, 0);
}
