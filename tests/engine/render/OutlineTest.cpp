// The outline's list of renderers, headless: taken from the model when it wakes, taken again after
// the model changes, and only what shows would be drawn.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/Renderer.h"

TEST(Outline, ItListsTheModelsRenderersAndFollowsChangesWithoutGraphics) {
  engine::World world;
  engine::WorldScope scope(world);
  world.CreateObject("Camera")->AddComponent<engine::Camera>();
  auto* character = world.CreateObject("Character");
  auto* body = world.CreateObject("Body", character)->AddComponent<engine::MeshRenderer>();
  auto* cape = world.CreateObject("Cape", character);
  cape->SetActive(false);
  auto* capeRenderer = cape->AddComponent<engine::MeshRenderer>();
  auto* outline = character->AddComponent<engine::Outline>();
  // Inactive parts are listed too, so they are outlined as soon as they show.
  ASSERT_EQ(outline->renderers.size(), 2u);
  EXPECT_EQ(outline->drawnRenderers(), std::vector<engine::MeshRenderer*>{body});
  cape->SetActive(true);
  EXPECT_EQ(outline->drawnRenderers(), (std::vector<engine::MeshRenderer*>{body, capeRenderer}));

  // A new body: the old one goes (its entry reads empty), the new one is listed after a refresh.
  world.Destroy(&body->gameObject());
  world.Step(1.0 / 60);
  EXPECT_EQ(outline->drawnRenderers(), std::vector<engine::MeshRenderer*>{capeRenderer});
  auto* newBody = world.CreateObject("Body", character)->AddComponent<engine::MeshRenderer>();
  outline->RefreshRenderers();
  EXPECT_EQ(outline->drawnRenderers(), (std::vector<engine::MeshRenderer*>{capeRenderer, newBody}));
  // Headless nothing is drawn.
  world.Step(1.0 / 60);
  EXPECT_FALSE(world.Service<engine::Renderer>().hasGraphics());
  EXPECT_EQ(world.Service<engine::Renderer>().stats().outlines, 0);
}
