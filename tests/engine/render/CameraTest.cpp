/*
 * Checks how a camera maps world points to the viewport and to window pixels, and back again. Each
 * case starts from one tagged camera over a window of known size, changes its transform,
 * projection or rectangle, and compares the results with values worked out by hand. The last case
 * covers how the main camera is picked.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"

using engine::Vec2;
using engine::Vec3;

namespace {

struct CameraWorld {
  engine::World world;
  engine::WorldScope scope{world};
  engine::Camera* camera;
  CameraWorld() {
    // 800 by 400 gives the aspect of 2 and the screen centre of (400, 200) that the cases count
    // on.
    world.Service<engine::Window>().SetSize(800, 400);
    auto* o = world.CreateObject("Main Camera");
    o->SetTag("MainCamera");
    camera = o->AddComponent<engine::Camera>();
  }
};

void ExpectVec(Vec3 a, Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(Camera, PerspectiveProjectsAlongItsForward) {
  CameraWorld w;
  auto* c = w.camera;
  EXPECT_EQ(engine::Camera::Main(w.world), c);
  EXPECT_FLOAT_EQ(c->aspect(), 2.f);
  // Viewport coordinates run from 0 to 1 across the picture, and z is the distance along the
  // camera's forward.
  ExpectVec(c->WorldToViewportPoint({0, 0, 10}), {0.5f, 0.5f, 10});
  // +X is to the right and +Y up on the screen.
  EXPECT_GT(c->WorldToViewportPoint({1, 0, 10}).x, 0.5f);
  EXPECT_GT(c->WorldToViewportPoint({0, 1, 10}).y, 0.5f);
  // The top edge at 60 degrees vertical field of view: tan(30) * distance.
  ExpectVec(c->WorldToViewportPoint({0, std::tan(30 * engine::DEG2RAD) * 10, 10}), {0.5f, 1.f, 10});
  ExpectVec(c->WorldToScreenPoint({0, 0, 5}), {400, 200, 5});
  // Turned to look along +X.
  c->transform().SetEulerAngles({0, 90, 0});
  ExpectVec(c->WorldToViewportPoint({7, 0, 0}), {0.5f, 0.5f, 7});
}

TEST(Camera, ScreenPointsAndRaysRoundTrip) {
  CameraWorld w;
  auto* c = w.camera;
  c->transform().SetPosition({3, 5, -2});
  c->transform().SetEulerAngles({30, 20, 0});
  for (Vec3 p : {Vec3(0, 0, 5), Vec3(4, 1, 8), Vec3(-2, 3, 2)}) {
    const Vec3 s = c->WorldToScreenPoint(p);
    ExpectVec(c->ScreenToWorldPoint(s), p, 2e-3f);
    // Dropping the depth leaves just a pixel, so the ray can give the direction but not the
    // distance. A dot product of 1 between unit vectors means it passes through the point.
    const engine::ViewRay ray = c->ScreenPointToRay(Vec2(s));
    const Vec3 toP = glm::normalize(p - ray.origin);
    EXPECT_NEAR(glm::dot(toP, ray.direction), 1.f, 1e-4f);
  }
}

TEST(Camera, OrthographicSizeAndViewportRectangle) {
  CameraWorld w;
  auto* c = w.camera;
  c->orthographic = true;
  c->orthographicSize = 10;  // 20 world units high, 40 wide at aspect 2
  ExpectVec(c->WorldToViewportPoint({20, 10, 3}), {1, 1, 3});
  // 10 units left out of a width of 40 is 0.5 - 0.25 = 0.25; the depth of 50 has no effect on x
  // and y.
  ExpectVec(c->WorldToViewportPoint({-10, 0, 50}), {0.25f, 0.5f, 50});
  // A camera drawing into the right half of the window.
  c->rect = engine::Vec4(0.5f, 0, 0.5f, 1);
  const engine::Rect r = c->pixelRect();
  EXPECT_FLOAT_EQ(r.x, 400);
  EXPECT_FLOAT_EQ(r.width, 400);
  // The rectangle is 400 by 400 pixels, so the aspect follows it and not the window.
  EXPECT_FLOAT_EQ(c->aspect(), 1.f);
  // Screen points count from the window's corner: 400 + 400 / 2 = 600.
  ExpectVec(c->WorldToScreenPoint({0, 0, 1}), {600, 200, 1});
  // Looking straight down, as a minimap camera does.
  c->transform().SetPosition({0, 50, 0});
  c->transform().SetEulerAngles({90, 0, 0});
  ExpectVec(c->WorldToViewportPoint({0, 0, 0}), {0.5f, 0.5f, 50});
  EXPECT_GT(c->WorldToViewportPoint({0, 0, 5}).y, 0.5f);  // north is up on the map
}

TEST(Camera, MainIsTheEnabledCameraTaggedMainCamera) {
  CameraWorld w;
  auto* other = w.world.CreateObject("Other")->AddComponent<engine::Camera>();
  EXPECT_EQ(engine::Camera::Main(w.world), w.camera);
  w.camera->SetEnabled(false);
  // The second camera is enabled but not yet tagged, and the tagged one is disabled, so neither
  // qualifies and there is no fallback.
  EXPECT_EQ(engine::Camera::Main(w.world), nullptr);
  other->gameObject().SetTag("MainCamera");
  EXPECT_EQ(engine::Camera::Main(w.world), other);
}
