// The game's own character template and models: every body mounts every head, weapon and piece of
// equipment of the catalogue, so any loadout is visible.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/Log.h"
#include "engine/network/NetworkService.h"
#include "engine/render/BaseRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/character/CharacterEntity.h"
#include "game/character/CharacterModel.h"
#include "game/data/GameInstance.h"
#include "game/match/GameplayManager.h"
#include "game/network/SimpleNetworkManager.h"

namespace {

struct RepositoryCharacters : ::testing::Test {
  engine::World world;
  // Declared after the world, so it is destroyed before it; the scope refers to the world and must
  // not outlive it.
  engine::WorldScope scope{world};

  void SetUp() override {
    // The real content folder of the source tree is read, so these tests fail when the game's data
    // is wrong, not just its code. A failed assertion in here keeps the test body from running.
    auto library = engine::ContentLibrary::Load(ARENA_SOURCE_DIR "/content");
    ASSERT_TRUE(library->ok()) << engine::JoinContentErrors(library->errors());
    std::vector<engine::ContentError> errors;
    ASSERT_TRUE(world.Service<engine::Content>().Attach(world, library, &errors))
        << engine::JoinContentErrors(errors);
    ASSERT_NE(world.InstantiateTemplate("Monetization"), nullptr);
    ASSERT_NE(world.InstantiateTemplate("GameInstance"), nullptr);
    // The objects just created get a first step before the singleton is read; the tests reach the
    // catalogue through it.
    world.Step(1.0 / 60);
    ASSERT_NE(game::GameInstance::Singleton(), nullptr);
  }
  // Null counts as no renderers. A part that failed to mount therefore shows up as a failed
  // comparison with its name, not as a crash.
  static size_t Renderers(engine::GameObject* o) {
    return o ? o->GetComponentsInChildren<engine::BaseRenderer>(true).size() : 0;
  }
};

TEST_F(RepositoryCharacters, EveryBodyMountsEveryPartOfTheCatalogue) {
  // The highest container index used by any equipment, found once up front because it holds for
  // all bodies.
  int maxContainer = 0;
  for (auto& [id, e] : game::GameInstance::CustomEquipments().entries())
    maxContainer = std::max(maxContainer, e->containerIndex);
  // An empty list would let the loop below pass without having checked anything.
  ASSERT_FALSE(game::GameInstance::Characters().entries().empty());
  for (auto& [id, body] : game::GameInstance::Characters().entries()) {
    // Adds the body's name to every failure in this round, since the messages below name only the
    // part.
    SCOPED_TRACE(body->name());
    engine::GameObject* o = body->modelObject.Instantiate(world);
    ASSERT_NE(o, nullptr);
    auto* model = o->GetComponent<game::CharacterModel>();
    ASSERT_NE(model, nullptr);
    EXPECT_GT(Renderers(o), 0u);
    // The equipment's index points into this list, so the size has to exceed the highest index:
    // index 5 needs six containers.
    EXPECT_GT(static_cast<int>(model->customContainers.size()), maxContainer);

    for (auto& [hid, head] : game::GameInstance::Heads().entries()) {
      // One instance of the body takes all heads, weapons and equipment in turn. This also
      // exercises the replacing of a part that is already mounted.
      model->SetHeadModel(head->modelObject);
      EXPECT_GT(Renderers(model->headModel()), 0u) << head->name();
    }
    for (auto& [wid, weapon] : game::GameInstance::Weapons().entries()) {
      // A weapon may leave some of the three objects empty, so what is required is that at least
      // one model results and that each resulting model can be seen.
      model->SetWeaponModel(weapon->rightHandObject, weapon->leftHandObject, weapon->shieldObject);
      ASSERT_FALSE(model->weaponModels().empty()) << weapon->name();
      for (engine::GameObject* w : model->weaponModels()) EXPECT_GT(Renderers(w), 0u) << weapon->name();
      if (weapon->rightHandObject) {
        // False asks for the right hand. A weapon without a right-hand object has no muzzle to
        // look for there and is skipped.
        EXPECT_NE(model->TryGetDamageLaunchTransform(false), nullptr) << weapon->name() << " has no muzzle";
      }
    }
    for (auto& [eid, equipment] : game::GameInstance::CustomEquipments().entries()) {
      // The container index names the mount, so equipment of the same container replaces what was
      // there before.
      model->SetCustomModel(equipment->containerIndex, equipment->modelObject);
      EXPECT_GT(Renderers(model->customModel(equipment->containerIndex)), 0u) << equipment->name();
    }
    // Each body is removed before the next, so the world does not fill up with finished models.
    world.Destroy(o);
  }
}

TEST_F(RepositoryCharacters, TheCharacterTemplateCarriesItsMountsAndDisplays) {
  // Started before the template is instantiated, so that complaints logged while the character is
  // set up are captured as well.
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
  // A missing mount would show as the character's own root object. Checking for null would not
  // notice that, hence the comparison with the root.
  EXPECT_NE(c->characterModelTransform.Get(), o) << "a mount of its own for the model";
  EXPECT_NE(c->damageLaunchTransform.Get(), o);
  EXPECT_TRUE(c->LaserRendererObject && c->ScopeObject && c->invincibleEffect && c->attackSignalObject);
  // The sum over the three lists is checked, not how the objects are shared out among them.
  EXPECT_EQ(c->noTeamObjects.size() + c->teamAObjects.size() + c->teamBObjects.size(), 3u);
  // Asserted rather than expected, because the next line reads the first element.
  ASSERT_EQ(c->localPlayerObjects.size(), 1u);
  EXPECT_FALSE(c->localPlayerObjects[0]->activeSelf()) << "shown only for the local player";
  EXPECT_EQ(log.Count("[CharacterEntity]"), 0u);

  // The name, level and health bar float above the character on a world-space canvas.
  ASSERT_TRUE(c->nameText && c->levelText && c->hpText && c->hpFillImage && c->hpBarContainer);
  engine::Canvas* overhead = engine::Canvas::RootOf(c->nameText->gameObject());
  ASSERT_NE(overhead, nullptr);
  EXPECT_TRUE(overhead->isWorldSpace());
  // The canvas hangs directly on the character's root, so it moves along with it.
  EXPECT_EQ(overhead->gameObject().transform().parent(), &o->transform());
  EXPECT_EQ(engine::Canvas::RootOf(c->hpFillImage->gameObject()), overhead);
  // The health bar is drawn through its fill amount, which is meant for an image of the filled
  // kind.
  EXPECT_EQ(c->hpFillImage->type, engine::ImageType::Filled);
}

TEST_F(RepositoryCharacters, TheBotTemplateShowsTheSameOverhead) {
  game::GameInstance* catalogue = game::GameInstance::Singleton();
  ASSERT_FALSE(catalogue->botTemplate.empty());
  engine::GameObject* o = catalogue->botTemplate.Instantiate(world);
  ASSERT_NE(o, nullptr);
  auto* c = o->GetComponent<game::CharacterEntity>();
  ASSERT_NE(c, nullptr);
  // The bot has a template of its own, so its mounts and texts do not follow from the player
  // template and are checked again.
  EXPECT_TRUE(c->IsBot());
  ASSERT_TRUE(c->nameText && c->levelText && c->hpText && c->hpFillImage && c->hpBarContainer);
  engine::Canvas* overhead = engine::Canvas::RootOf(c->nameText->gameObject());
  ASSERT_NE(overhead, nullptr);
  EXPECT_TRUE(overhead->isWorldSpace());
}

}  // namespace

namespace {

// The game's character template in an offline room with a loadout of the game's own items.
TEST_F(RepositoryCharacters, TheGamesCharacterPlaysOfflineWithAVisibleLoadout) {
  // The menu scene carries the network manager and the match scene the gameplay manager, which is
  // the least that going from menu to room needs.
  world.RegisterScene("TestMenu", [](engine::World& w, std::string&) {
    w.CreateObject("Manager")->AddComponent<game::SimpleNetworkManager>();
    return true;
  });
  world.RegisterScene("TestMatch", [](engine::World& w, std::string&) {
    w.CreateObject("Gameplay")->AddComponent<game::GameplayManager>();
    return true;
  });
  world.LoadScene("TestMenu");
  auto* manager = world.Instance<game::SimpleNetworkManager>();
  ASSERT_NE(manager, nullptr);
  // Both names are set before going offline, because creating the room leads into the online scene
  // by its name.
  manager->offlineScene.sceneName = "TestMenu";
  manager->onlineScene.sceneName = "TestMatch";
  manager->PlayOffline();
  manager->CreateRoom();
  // Creating the room and changing the scene take effect over steps, so a few run before the room
  // is checked.
  for (int i = 0; i < 3; ++i) world.Step(0.02);
  auto& net = engine::NetworkService::Get(world);
  ASSERT_TRUE(net.InRoom());

  auto& content = world.Service<engine::Content>();
  // Turns an item's name into the hash id that loadouts are sent as. Every name used below must
  // exist in the content as an item.
  auto id = [&](const char* name) { return content.Find<game::ItemData>(name)->GetHashId(); };
  engine::GameObject* o = net.Instantiate(game::GameInstance::Singleton()->characterTemplate.name(),
                                          {0, 0, 0}, engine::Quat(1, 0, 0, 0));
  ASSERT_NE(o, nullptr);
  auto* c = o->GetComponent<game::CharacterEntity>();
  // The order is head, body, weapons, equipment and the extra text. The ids are just a request:
  // the master checks them before they become the loadout.
  c->CmdInit(id("HeadHelmet"), id("Knight"), {id("Rifle"), id("Pistol")}, {id("Cape"), id("Backpack")}, "");
  // 40 steps of 0.02 make 0.8 seconds, enough for the loadout, the ready message and the spawn to
  // follow one another.
  for (int i = 0; i < 40; ++i) world.Step(0.02);

  EXPECT_TRUE(c->isReady());
  EXPECT_EQ(c->hp(), c->TotalHp());
  EXPECT_GT(c->TotalHp(), 100) << "the knight's and the cape's bonuses count";
  game::CharacterModel* model = c->characterModel();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->gameObject().transform().parent(), &c->characterModelTransform->transform());
  EXPECT_GT(Renderers(model->headModel()), 0u);
  // Two weapons are carried but only the selected one is in the hand, so a single model is
  // expected.
  ASSERT_EQ(model->weaponModels().size(), 1u);
  EXPECT_EQ(c->GetWeaponData(), content.Find<game::WeaponData>("Rifle"));
  // The template's launch point is the fallback; getting something else shows that the mounted
  // weapon supplies it.
  EXPECT_NE(c->GetDamageLaunchTransform(false), c->damageLaunchTransform.Get()) << "the rifle's muzzle";
  EXPECT_GT(Renderers(model->customModel(content.Find<game::CustomEquipmentData>("Cape")->containerIndex)),
            0u);
  EXPECT_GT(
      Renderers(model->customModel(content.Find<game::CustomEquipmentData>("Backpack")->containerIndex)), 0u);
  // The same object is inactive in the bare template, so it was switched on for this character.
  EXPECT_TRUE(c->localPlayerObjects[0]->activeSelf()) << "this client's own character";
  EXPECT_EQ(c->nameText->text, c->playerName());
  EXPECT_EQ(c->hpText->text, std::to_string(c->hp()) + "/" + std::to_string(c->TotalHp()));
  EXPECT_EQ(c->levelText->text, "1");
  EXPECT_FLOAT_EQ(c->hpFillImage->fillAmount, 1.f);
  EXPECT_TRUE(c->hpBarContainer->activeSelf());
}

}  // namespace
