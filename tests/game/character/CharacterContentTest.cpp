// The game's own character template and models: every body mounts every head, weapon and piece of
// equipment of the catalogue, so any loadout is visible.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/Log.h"
#include "engine/render/BaseRenderer.h"
#include "game/character/CharacterEntity.h"
#include "game/character/CharacterModel.h"
#include "game/data/GameInstance.h"

namespace {

struct RepositoryCharacters : ::testing::Test {
  engine::World world;
  engine::WorldScope scope{world};

  void SetUp() override {
    auto library = engine::ContentLibrary::Load(ARENA_SOURCE_DIR "/content");
    ASSERT_TRUE(library->ok()) << engine::JoinContentErrors(library->errors());
    std::vector<engine::ContentError> errors;
    ASSERT_TRUE(world.Service<engine::Content>().Attach(world, library, &errors))
        << engine::JoinContentErrors(errors);
    ASSERT_NE(world.InstantiateTemplate("Monetization"), nullptr);
    ASSERT_NE(world.InstantiateTemplate("GameInstance"), nullptr);
    world.Step(1.0 / 60);
    ASSERT_NE(game::GameInstance::Singleton(), nullptr);
  }
  static size_t Renderers(engine::GameObject* o) {
    return o ? o->GetComponentsInChildren<engine::BaseRenderer>(true).size() : 0;
  }
};

TEST_F(RepositoryCharacters, EveryBodyMountsEveryPartOfTheCatalogue) {
  int maxContainer = 0;
  for (auto& [id, e] : game::GameInstance::CustomEquipments().entries())
    maxContainer = std::max(maxContainer, e->containerIndex);
  ASSERT_FALSE(game::GameInstance::Characters().entries().empty());
  for (auto& [id, body] : game::GameInstance::Characters().entries()) {
    SCOPED_TRACE(body->name());
    engine::GameObject* o = body->modelObject.Instantiate(world);
    ASSERT_NE(o, nullptr);
    auto* model = o->GetComponent<game::CharacterModel>();
    ASSERT_NE(model, nullptr);
    EXPECT_GT(Renderers(o), 0u);
    EXPECT_GT(static_cast<int>(model->customContainers.size()), maxContainer);

    for (auto& [hid, head] : game::GameInstance::Heads().entries()) {
      model->SetHeadModel(head->modelObject);
      EXPECT_GT(Renderers(model->headModel()), 0u) << head->name();
    }
    for (auto& [wid, weapon] : game::GameInstance::Weapons().entries()) {
      model->SetWeaponModel(weapon->rightHandObject, weapon->leftHandObject, weapon->shieldObject);
      ASSERT_FALSE(model->weaponModels().empty()) << weapon->name();
      for (engine::GameObject* w : model->weaponModels()) EXPECT_GT(Renderers(w), 0u) << weapon->name();
      if (weapon->rightHandObject) {
        EXPECT_NE(model->TryGetDamageLaunchTransform(false), nullptr) << weapon->name() << " has no muzzle";
      }
    }
    for (auto& [eid, equipment] : game::GameInstance::CustomEquipments().entries()) {
      model->SetCustomModel(equipment->containerIndex, equipment->modelObject);
      EXPECT_GT(Renderers(model->customModel(equipment->containerIndex)), 0u) << equipment->name();
    }
    world.Destroy(o);
  }
}

TEST_F(RepositoryCharacters, TheCharacterTemplateCarriesItsMountsAndDisplays) {
  engine::LogCapture log;
  game::GameInstance* catalogue = game::GameInstance::Singleton();
  ASSERT_FALSE(catalogue->characterTemplate.empty());
  engine::GameObject* o = catalogue->characterTemplate.Instantiate(world);
  ASSERT_NE(o, nullptr);
  auto* c = o->GetComponent<game::CharacterEntity>();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->networkView(), nullptr);
  EXPECT_NE(c->rigidbody(), nullptr);
  EXPECT_NE(c->collider(), nullptr);
  EXPECT_EQ(o->layer(), catalogue->characterLayer);
  EXPECT_NE(c->characterModelTransform.Get(), o) << "a mount of its own for the model";
  EXPECT_NE(c->damageLaunchTransform.Get(), o);
  EXPECT_TRUE(c->LaserRendererObject && c->ScopeObject && c->invincibleEffect && c->attackSignalObject);
  EXPECT_EQ(c->noTeamObjects.size() + c->teamAObjects.size() + c->teamBObjects.size(), 3u);
  ASSERT_EQ(c->localPlayerObjects.size(), 1u);
  EXPECT_FALSE(c->localPlayerObjects[0]->activeSelf()) << "shown only for the local player";
  EXPECT_EQ(log.Count("[CharacterEntity]"), 0u);
}

}  // namespace
