/*
 * Checks render components without a window: primitive meshes, particles, line points, the
 * renderer's headless bookkeeping, and texture reading and writing. Tests that need components
 * build a RenderWorld, which sets the platform to headless before the test creates an object or
 * asks for the Renderer service. They then advance or step that world and read the results back
 * from the component or the renderer. The mesh test and the PNG test work on plain objects and
 * need no world.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

using engine::Vec3;

TEST(Mesh, PrimitivesHaveTheirUnitSizesAndOutwardTriangles) {
  using P = engine::PrimitiveType;
  struct Case {
    P type;
    Vec3 min, max;
  };
  const Case cases[] = {
      {P::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {P::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {P::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {P::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {P::Plane, {-5, 0, -5}, {5, 0, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    auto mesh = engine::Mesh::Primitive(c.type);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(mesh->boundsMin[k], c.min[k], 1e-3f);
      EXPECT_NEAR(mesh->boundsMax[k], c.max[k], 1e-3f);
    }
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    int inward = 0;
    for (size_t i = 0; i < mesh->indices.size(); i += 3) {
      // Asserted before the reads below, which would run past the vertex array on a bad index.
      for (int k = 0; k < 3; ++k) ASSERT_LT(mesh->indices[i + k], mesh->vertices.size());
      const Vec3 a = mesh->vertices[mesh->indices[i]].position,
                 b = mesh->vertices[mesh->indices[i + 1]].position,
                 d = mesh->vertices[mesh->indices[i + 2]].position;
      // The cross product of two edges gives the side the corner order faces, independent of the
      // normals stored in the vertices, which are checked for length further down.
      const Vec3 n = glm::cross(b - a, d - a);
      // A triangle with two corners in one place has no area and so no direction to test.
      if (glm::length(n) < 1e-9f) continue;
      // Convex shapes around the origin: every face points away from it (the plane points up).
      const Vec3 out = c.type == P::Plane ? Vec3(0, 1, 0) : (a + b + d) / 3.f;
      if (glm::dot(n, out) <= 0) ++inward;
    }
    EXPECT_EQ(inward, 0);
    for (const auto& v : mesh->vertices) EXPECT_NEAR(glm::length(v.normal), 1.f, 1e-3f);
  }
  EXPECT_EQ(engine::Mesh::Primitive(P::Box), engine::Mesh::Primitive(P::Box));  // shared
}

namespace {
// Members are built in order, so the world exists before the scope that refers to it, and the
// scope ends before the world does.
struct RenderWorld {
  engine::World world;
  engine::WorldScope scope{world};
  RenderWorld() { world.Service<engine::Platform>().headless = true; }
};
}  // namespace

TEST(ParticleSystem, BurstsLiveTheirLifetimeAndFallWithGravity) {
  RenderWorld w;
  auto* o = w.world.CreateObject("Hit");
  o->transform().SetPosition({0, 2, 0});
  auto* ps = o->AddComponent<engine::ParticleSystem>();
  ps->burstCount = 30;
  ps->startLifetime = 0.5f;
  // With no variation the particles share one lifetime and one speed, which lets the checks below
  // use exact times.
  ps->lifetimeVariation = 0;
  ps->startSpeed = 0;
  ps->speedVariation = 0;
  ps->startSize = 0.4f;
  ps->endSize = 0;
  ps->Play();
  EXPECT_EQ(ps->particleCount(), 30);
  EXPECT_FALSE(ps->isPlaying());  // one burst
  // Halfway through the 0.5 s life: the size is halfway from 0.4 to 0, so 0.2, and the alpha has
  // faded to about 0.5.
  w.world.Advance(0.25);
  EXPECT_EQ(ps->particleCount(), 30);
  // This reference into the particle list is used only before the next Advance, which removes the
  // particles.
  const auto& p = ps->particles().front();
  EXPECT_LT(p.position.y, 2.f);  // falling
  EXPECT_NEAR(ps->SizeOf(p), 0.2f, 0.02f);
  EXPECT_NEAR(ps->ColorOf(p).a, 0.5f, 0.05f);
  // The total is now 0.55 s, past the 0.5 s lifetime, so the burst is gone and nothing is left to
  // play.
  w.world.Advance(0.3);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isAlive());
}

TEST(ParticleSystem, SeededBurstsRepeatAndCanDestroyTheirObject) {
  // Builds a fresh world for each call, so the velocities depend on the seed alone and can be
  // compared exactly between calls.
  auto run = [](unsigned seed) {
    RenderWorld w;
    w.world.random().Seed(seed);
    auto* ps = w.world.CreateObject("Spark")->AddComponent<engine::ParticleSystem>();
    ps->coneAngle = 30;
    ps->Emit(5);
    std::vector<Vec3> v;
    for (auto& p : ps->particles()) v.push_back(p.velocity);
    // The object is unrotated, so the cone opens along +Z. A direction within 30 degrees of that
    // axis has a dot product of at least cos 30, about 0.866; the 1e-4 allows for rounding.
    for (auto& d : v)
      EXPECT_GT(glm::dot(glm::normalize(d), Vec3(0, 0, 1)), std::cos(30 * engine::DEG2RAD) - 1e-4f);
    return v;
  };
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));

  RenderWorld w;
  auto* o = w.world.CreateObject("OneShot");
  auto* ps = o->AddComponent<engine::ParticleSystem>();
  ps->maxParticles = 10;
  ps->burstCount = 50;
  ps->destroyWhenDone = true;
  ps->Play();
  EXPECT_EQ(ps->particleCount(), 10);  // capped
  // The raw pointer o dangles once the object destroys itself; the Ref turns false instead, so it
  // can still be asked.
  engine::Ref<engine::GameObject> ref(o);
  w.world.Advance(2.0);
  EXPECT_FALSE(ref);
}

TEST(LineRenderer, LocalPointsFollowTheObject) {
  RenderWorld w;
  auto* o = w.world.CreateObject("Laser");
  o->transform().SetPosition({1, 0, 0});
  auto* line = o->AddComponent<engine::LineRenderer>();
  // Two points make indices 0 and 1 valid.
  line->SetPositionCount(2);
  line->SetPosition(1, {0, 0, 10});
  line->SetPosition(5, {9, 9, 9});  // out of range: ignored
  // Points count as world positions at first, so the object's x of 1 does not shift them. With
  // useWorldSpace off, (0, 0, 10) is moved by (1, 0, 0) to (1, 0, 10).
  EXPECT_EQ(line->WorldPositions()[1], Vec3(0, 0, 10));
  line->useWorldSpace = false;
  EXPECT_EQ(line->WorldPositions()[1], Vec3(1, 0, 10));
}

TEST(Renderer, HeadlessDrawsNothingAndRenderTexturesReadBackTheirClearColour) {
  RenderWorld w;
  auto* camObj = w.world.CreateObject("Map Camera");
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->backgroundColor = engine::Color(0.2f, 0.4f, 0.6f, 1);
  cam->targetTexture = std::make_shared<engine::RenderTexture>(512, 512, 16);
  w.world.CreateObject("Box")->AddComponent<engine::MeshRenderer>();
  auto& renderer = w.world.Service<engine::Renderer>();
  // One step runs the renderer. The camera is counted even without graphics, while the box stays
  // registered but is not drawn.
  w.world.Step(1.0 / 60);
  EXPECT_FALSE(renderer.hasGraphics());
  EXPECT_EQ(renderer.stats().cameras, 1);
  EXPECT_EQ(renderer.stats().meshes, 0);
  EXPECT_EQ(renderer.meshRenderers().size(), 1u);
  auto picture = renderer.ReadPixels(*cam->targetTexture);
  ASSERT_EQ(picture->width(), 512);
  EXPECT_NEAR(picture->GetPixel(100, 300).g, 0.4f, 0.01f);
  // Disabled components leave the renderer's lists.
  cam->SetEnabled(false);
  w.world.Step(1.0 / 60);
  EXPECT_EQ(renderer.stats().cameras, 0);
  EXPECT_TRUE(renderer.cameras().empty());
}

TEST(Texture, PngRoundTripKeepsPixelsAndOrientation) {
  // Two opposite corners get their own colours, so an image flipped either way on its trip through
  // the file would fail the checks.
  engine::Texture t(4, 3, engine::Color(0, 0, 1, 1));
  t.SetPixel(0, 0, engine::Color(1, 0, 0, 1));     // bottom-left
  t.SetPixel(3, 2, engine::Color(0, 1, 0, 0.5f));  // top-right
  const auto path = (std::filesystem::temp_directory_path() / "arena_texture_test.png").string();
  ASSERT_TRUE(t.WritePng(path));
  std::string error;
  auto back = engine::Texture::Load(path, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->width(), 4);
  EXPECT_EQ(back->height(), 3);
  EXPECT_EQ(back->GetPixel(0, 0), engine::Color(1, 0, 0, 1));
  // An alpha of 0.5 has no exact 8-bit value (127/255 is 0.498, 128/255 is 0.502), hence the
  // tolerance.
  EXPECT_NEAR(back->GetPixel(3, 2).a, 0.5f, 0.01f);
  EXPECT_EQ(back->GetPixel(9, 9), engine::Color::Clear());
  // With the file gone, the same path must fail to load and the error must name it.
  std::filesystem::remove(path);
  EXPECT_FALSE(engine::Texture::Load(path, error));
  EXPECT_NE(error.find(path), std::string::npos);
}

TEST(Renderer, TextureNamesStayInsideTheContentDirectory) {
  RenderWorld w;
  // Must exist before the load so that it catches the refusal message.
  engine::LogCapture log;
  EXPECT_EQ(w.world.Service<engine::Renderer>().LoadTexture("../../etc/passwd"), nullptr);
  EXPECT_TRUE(log.Contains("refused texture name"));
}
