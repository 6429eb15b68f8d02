// What every renderer shares: enabled flag, layer, ordered materials that can be swapped and put back,
// and shared looks authored in content.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/ContentValidator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/BaseRenderer.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

using engine::Color;
using engine::Material;

namespace {

// Changes nothing but the colour of a default material, so comparisons between two of these turn
// on colour alone.
Material Tinted(Color c) {
  Material m;
  m.color = c;
  return m;
}

}  // namespace

TEST(BaseRenderer, MeshesLinesAndParticlesShareOneBaseWithLayerAndMaterials) {
  engine::World world;
  engine::WorldScope scope(world);
  auto* root = world.CreateObject("Character");
  root->SetLayer(8);
  root->AddComponent<engine::MeshRenderer>();
  world.CreateObject("Laser", root)->AddComponent<engine::LineRenderer>();
  world.CreateObject("Sparks", root)->AddComponent<engine::ParticleSystem>();
  // Asking for the base type collects the three different renderers in one list, with the root's
  // own component first.
  auto renderers = root->GetComponentsInChildren<engine::BaseRenderer>();
  ASSERT_EQ(renderers.size(), 3u);
  EXPECT_EQ(renderers[0]->layer(), 8);
  // A layer is not inherited: the child stays on 0 although its parent was put on layer 8 before
  // the child was created.
  EXPECT_EQ(renderers[1]->layer(), 0);
  for (auto* r : renderers) {
    // Every renderer starts with one white material; hiding is the enabled flag.
    EXPECT_EQ(r->materialCount(), 1);
    EXPECT_EQ(r->material().color, Color::White());
    // The objects stay active; switching off the component is enough to make isActiveAndEnabled
    // false.
    r->SetEnabled(false);
    EXPECT_FALSE(r->isActiveAndEnabled());
  }
}

TEST(BaseRenderer, SwappingEveryMaterialAndPuttingThemBackRestoresTheLook) {
  engine::World world;
  engine::WorldScope scope(world);
  auto* bush = world.CreateObject("Bush")->AddComponent<engine::MeshRenderer>();
  const std::vector<Material> outside = {Tinted({0, 0.6f, 0, 1}), Tinted({0.2f, 0.4f, 0, 1})};
  bush->SetMaterials(outside);
  // A copy by value, not a reference, so the swap below can't change what is put back later.
  const std::vector<Material> kept = bush->materials();
  Material faded = Tinted({0, 0.6f, 0, 0.3f});
  bush->SetMaterials({faded, faded});
  // The alpha of 0.3 is enough to count as see-through; the transparent flag was not set.
  EXPECT_TRUE(bush->materials()[0].isTransparent());
  EXPECT_TRUE(bush->materials()[1].isTransparent());
  bush->SetMaterials(kept);
  EXPECT_EQ(bush->materials(), outside);
  EXPECT_FALSE(bush->material().isTransparent());
  // One slot alone; indices outside the list change nothing.
  bush->SetMaterial(1, faded);
  bush->SetMaterial(2, faded);
  bush->SetMaterial(-1, faded);
  // With two slots, 2 and -1 lie just outside either end of the valid indices 0 and 1. The list
  // must neither grow nor shift.
  ASSERT_EQ(bush->materialCount(), 2);
  EXPECT_EQ(bush->materials()[0], outside[0]);
  EXPECT_EQ(bush->materials()[1], faded);
  // An opaque colour can still be drawn see-through.
  Material glass = Tinted(Color::White());
  EXPECT_FALSE(glass.isTransparent());
  glass.transparent = true;
  EXPECT_TRUE(glass.isTransparent());
}

TEST(BaseRenderer, ContentMaterialsAreSharedLooksThatRenderersName) {
  // A whole project held in memory. The template's first slot names the Skin asset, while the
  // second carries its own colour with alpha 0.5, so one renderer shows both ways to author a
  // material.
  std::map<std::string, std::string> files = {
      {"project.json", R"({"name": "T", "scenes": ["S"]})"},
      {"scenes/S.json", R"({"objects": []})"},
      {"assets/materials/Skin.json",
       R"({"type": "MaterialData", "fields": {"color": "#FF8000", "unlit": true}})"},
      {"templates/Body.json", R"({"components": [{"type": "MeshRenderer", "fields": {"primitive": "Capsule",
        "materials": [{"asset": "Skin"}, {"color": [1, 1, 1, 0.5]}]}}]})"},
  };
  engine::World world;
  engine::WorldScope scope(world);
  auto& content = world.Service<engine::Content>();
  ASSERT_TRUE(content.Attach(world, engine::ContentLibrary::FromFiles(files)));
  auto* body = world.InstantiateTemplate("Body")->GetComponent<engine::MeshRenderer>();
  ASSERT_EQ(body->materialCount(), 2);
  // The colour is read through Resolved(), which yields the look of the named asset. In #FF8000
  // the green byte is 0x80, or 128 of 255.
  EXPECT_EQ(body->materials()[0].Resolved().color, Color(1, 128.f / 255.f, 0, 1));
  EXPECT_TRUE(body->materials()[0].Resolved().unlit);
  EXPECT_TRUE(body->materials()[1].isTransparent());
  // Changing the shared asset changes every renderer that names it, clones included.
  auto* clone = world.Instantiate(body->gameObject())->GetComponent<engine::MeshRenderer>();
  // Edits the loaded asset after the clone was made. Both renderers show blue without being
  // touched, so each slot must look the asset up rather than hold a copy of its colour.
  content.Find<engine::MaterialData>("Skin")->material.color = Color(0, 0, 1, 1);
  EXPECT_EQ(body->materials()[0].Resolved().color, Color(0, 0, 1, 1));
  EXPECT_EQ(clone->materials()[0].Resolved().color, Color(0, 0, 1, 1));

  // The template now names Bark, and the files hold no such material.
  files["templates/Body.json"] =
      R"({"components": [{"type": "MeshRenderer", "fields": {"materials": [{"asset": "Bark"}]}}]})";
  auto errors = engine::ValidateContent(engine::ContentLibrary::FromFiles(files));
  // Exactly one error, so the remaining files must validate without complaint and the missing
  // asset must not be reported twice.
  ASSERT_EQ(errors.size(), 1u);
  // The path leads from the template's root to the very key at fault: first component, first
  // material, its asset name. The full message is printed if it doesn't match.
  EXPECT_NE(errors[0].ToString().find("/components/0/fields/materials/0/asset"), std::string::npos)
      << errors[0].ToString();
}
