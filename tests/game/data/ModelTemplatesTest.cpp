// Every record of the game's item set shows a model and pictures of its own: the model templates
// build, carry the mount points the character code looks for, and differ from each other in shape or
// colour; the icons and previews the records name exist.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/data/ItemData.h"
#include "game/data/WeaponData.h"

namespace {

// Loads the game's real content from the source tree, so these tests fail when a record or
// template on disk is wrong. Members are initialised in the order they are declared, and attaching
// needs both the world and the library, so attached has to stay last. Tests assert it first
// because the record queries depend on it.
struct ShippedContent {
  engine::World world;
  engine::WorldScope scope{world};
  std::shared_ptr<const engine::ContentLibrary> library =
      engine::ContentLibrary::Load(ARENA_SOURCE_DIR "/content");
  bool attached = world.Service<engine::Content>().Attach(world, library);
  engine::Content& content() { return world.Service<engine::Content>(); }
};

// What a model looks like, as text: each visible part's shape, size, place and colours.
std::string Look(engine::GameObject& model) {
  std::ostringstream out;
  for (auto* r : model.GetComponentsInChildren<engine::MeshRenderer>(true)) {
    // Size and place are taken in world space, so a change on a parent part counts too. Rotation
    // is not written, which means two models that differ only in how a part is turned count as the
    // same look. Numbers are printed with the stream's default six digits, so smaller differences
    // vanish as well.
    const engine::Vec3 s = r->transform().lossyScale(), p = r->transform().position();
    out << static_cast<int>(r->primitive) << " " << s.x << "," << s.y << "," << s.z << " @" << p.x << ","
        << p.y << "," << p.z;
    for (auto& m : r->materials()) {
      const engine::Color c = m.Resolved().color;
      out << " #" << c.r << "," << c.g << "," << c.b << "," << c.a;
    }
    out << "\n";
  }
  return out.str();
}

}  // namespace

TEST(ModelTemplates, EveryRecordShowsAModelOfItsOwn) {
  ShippedContent c;
  ASSERT_TRUE(c.attached);
  struct Kind {
    std::string name;
    std::vector<std::pair<std::string, std::string>> models;  // record → template
  };
  std::vector<Kind> kinds(4);
  kinds[0].name = "characters";
  for (auto* r : c.content().All<game::CharacterData>())
    kinds[0].models.emplace_back(r->name(), r->modelObject.name());
  kinds[1].name = "heads";
  for (auto* r : c.content().All<game::HeadData>())
    kinds[1].models.emplace_back(r->name(), r->modelObject.name());
  kinds[2].name = "weapons";
  // Weapons are compared by the object for the right hand; the other three kinds use modelObject.
  for (auto* r : c.content().All<game::WeaponData>())
    kinds[2].models.emplace_back(r->name(), r->rightHandObject.name());
  kinds[3].name = "equipment";
  for (auto* r : c.content().All<game::CustomEquipmentData>())
    kinds[3].models.emplace_back(r->name(), r->modelObject.name());
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // Without a minimum, a kind whose records failed to load would pass with nothing compared.
    EXPECT_GE(kind.models.size(), 4u);
    // Starts empty for each kind, so a head may look like a weapon but not like another head.
    std::map<std::string, std::string> looks;
    for (auto& [record, templateName] : kind.models) {
      SCOPED_TRACE(record);
      // A fatal check leaves the whole test, which keeps an empty name from reaching the template
      // call and a null model from reaching Look.
      ASSERT_FALSE(templateName.empty()) << "no model named";
      engine::GameObject* model = c.world.InstantiateTemplate(templateName);
      ASSERT_NE(model, nullptr);
      EXPECT_GE(model->GetComponentsInChildren<engine::MeshRenderer>().size(), 1u);
      const std::string look = Look(*model);
      // Comparing with the looks stored so far covers each pair once: four records give 0 + 1 + 2
      // + 3 = 6 comparisons. The failure message names both records, one from the trace and one
      // from here.
      for (auto& [other, otherLook] : looks) EXPECT_NE(look, otherLook) << "looks the same as " << other;
      looks[record] = look;
    }
  }
}

TEST(ModelTemplates, CharactersCarryTheirPartsAndMountPoints) {
  ShippedContent c;
  ASSERT_TRUE(c.attached);
  // Paths are looked up from the model's root, and a slash steps down to a child. Renaming a part
  // in a template breaks the lookup even if the model looks unchanged.
  const char* required[] = {"Body",
                            "Head",
                            "LeftHand",
                            "RightHand",
                            "HeadContainer",
                            "RightHandContainer",
                            "LeftHandContainer",
                            "ShieldContainer",
                            "CustomContainers/Container0",
                            "CustomContainers/Container1",
                            "CustomContainers/Container2"};
  for (auto* record : c.content().All<game::CharacterData>()) {
    SCOPED_TRACE(record->name());
    engine::GameObject* model = c.world.InstantiateTemplate(record->modelObject.name());
    ASSERT_NE(model, nullptr);
    // Not fatal, so one run lists all the parts a character lacks.
    for (const char* path : required) EXPECT_NE(model->transform().Find(path), nullptr) << path;
    // The hands' mount points sit at the hands, the head's at the head.
    auto at = [&](const char* path) { return model->transform().Find(path)->position(); };
    // Hands allow 0.2 units between part and mount point, the head only 0.05. The height check
    // then catches a head and mount point that sit together but below the body.
    EXPECT_LT(glm::distance(at("RightHandContainer"), at("RightHand")), 0.2f);
    EXPECT_LT(glm::distance(at("LeftHandContainer"), at("LeftHand")), 0.2f);
    EXPECT_LT(glm::distance(at("HeadContainer"), at("Head")), 0.05f);
    EXPECT_GT(at("HeadContainer").y, at("Body").y);
  }
  // Every equipment record's container exists on the characters.
  for (auto* item : c.content().All<game::CustomEquipmentData>()) {
    // The limits match Container0 to Container2 in the list of required parts, so a fourth
    // container means changing both places.
    EXPECT_GE(item->containerIndex, 0) << item->name();
    EXPECT_LE(item->containerIndex, 2) << item->name();
  }
}

TEST(ModelTemplates, EveryProductNamesAnIconAndAPreviewThatExist) {
  ShippedContent c;
  ASSERT_TRUE(c.attached);
  size_t products = 0;
  for (auto* item : c.content().All<game::BaseProductData>()) {
    SCOPED_TRACE(item->name());
    ++products;
    // An empty reference and a name with no texture behind it are separate mistakes, so both are
    // checked. The checks are not fatal, and the trace names the product, so one run reports all
    // the gaps.
    EXPECT_FALSE(item->iconTexture.empty());
    EXPECT_FALSE(item->previewTexture.empty());
    EXPECT_TRUE(c.library->HasTexture(item->iconTexture.name()));
    EXPECT_TRUE(c.library->HasTexture(item->previewTexture.name()));
  }
  // Keeps the loop from passing on missing content, since it checks nothing when no product is
  // found.
  EXPECT_GE(products, 25u);
}
