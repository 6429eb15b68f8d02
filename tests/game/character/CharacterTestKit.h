#pragma once
// Characters for tests: a catalogue of records made in code, model templates built in code (a body with
// head, hand, shield and two equipment mounts; heads; a gun with a muzzle; a shield; capes), and the
// networked character template "TestCharacter", whose character records the order in which its
// replicated values arrive.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/network/NetworkView.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/character/CharacterEntity.h"
#include "game/character/CharacterModel.h"
#include "game/character/WeaponDamageLaunchTransform.h"
#include "game/data/GameInstance.h"
#include "game/network/NetworkViewExt.h"

namespace chartest {

inline constexpr const char* CHARACTER_TEMPLATE = "TestCharacter";
inline constexpr const char* BOT_TEMPLATE = "TestBot";

// A character that notes every replicated value it receives, by handler name.
class RecordingCharacter : public game::CharacterEntity {
 public:
  std::vector<std::string> received;
  // Writes a weapon slot as it is (master client), for tests that need a given magazine or reserve.
  void PutInSlot(int index, const game::EquippedWeapon& weapon) { SetEquippedWeapon(index, weapon); }
  void RpcUpdateHp(int32_t v) override {
    Note("Hp", [&] { CharacterEntity::RpcUpdateHp(v); });
  }
  void RpcUpdateArmor(int32_t v) override {
    Note("Armor", [&] { CharacterEntity::RpcUpdateArmor(v); });
  }
  void RpcUpdateExp(int32_t v) override {
    Note("Exp", [&] { CharacterEntity::RpcUpdateExp(v); });
  }
  void RpcUpdateLevel(int32_t v) override {
    Note("Level", [&] { CharacterEntity::RpcUpdateLevel(v); });
  }
  void RpcUpdateStatPoint(int32_t v) override {
    Note("StatPoint", [&] { CharacterEntity::RpcUpdateStatPoint(v); });
  }
  void RpcUpdateWatchAdsCount(int32_t v) override {
    Note("WatchAdsCount", [&] { CharacterEntity::RpcUpdateWatchAdsCount(v); });
  }
  void RpcUpdateSelectCharacter(int32_t v) override {
    Note("SelectCharacter", [&] { CharacterEntity::RpcUpdateSelectCharacter(v); });
  }
  void RpcUpdateSelectHead(int32_t v) override {
    Note("SelectHead", [&] { CharacterEntity::RpcUpdateSelectHead(v); });
  }
  void RpcUpdateSelectWeapons(std::vector<int32_t> v) override {
    Note("SelectWeapons", [&] { CharacterEntity::RpcUpdateSelectWeapons(v); });
  }
  void RpcUpdateSelectCustomEquipments(std::vector<int32_t> v) override {
    Note("SelectCustomEquipments", [&] { CharacterEntity::RpcUpdateSelectCustomEquipments(v); });
  }
  void RpcUpdateSelectWeaponIndex(int32_t v) override {
    Note("SelectWeaponIndex", [&] { CharacterEntity::RpcUpdateSelectWeaponIndex(v); });
  }
  void RpcUpdateIsInvincible(bool v) override {
    Note("IsInvincible", [&] { CharacterEntity::RpcUpdateIsInvincible(v); });
  }
  void RpcUpdateAttackingActionId(int32_t v) override {
    Note("AttackingActionId", [&] { CharacterEntity::RpcUpdateAttackingActionId(v); });
  }
  void RpcUpdateAddStats(game::CharacterStats v) override {
    Note("AddStats", [&] { CharacterEntity::RpcUpdateAddStats(v); });
  }
  void RpcUpdateExtra(std::string v) override {
    Note("Extra", [&] { CharacterEntity::RpcUpdateExtra(v); });
  }

 private:
  template <typename F>
  void Note(const char* name, F apply) {
    received.emplace_back(name);
    apply();
  }
};

// A computer-controlled fighter for team tests: its team is the room's bot team of its view id.
class TestBot : public game::CharacterEntity {
 public:
  bool IsBot() const override { return true; }
};

// The mounts of the body model, in the order they are made.
inline engine::GameObject* Mount(engine::World& w, engine::GameObject* body, const char* name) {
  return w.CreateObject(name, body);
}

// Builds the test's model templates; nullptr for any other name.
inline engine::GameObject* BuildTestModel(engine::World& w, std::string_view name,
                                          engine::GameObject* parent) {
  const std::string n(name);
  if (n == "BodyModel") {
    engine::World::ConstructionScope scope(w);
    engine::GameObject* body = w.CreateObject(n, parent);
    auto* model = body->AddComponent<game::CharacterModel>();
    body->AddComponent<engine::MeshRenderer>();
    // Attacks play only on a model that can show them.
    body->AddComponent<engine::Animator>();
    model->headContainer = Mount(w, body, "Head");
    model->rightHandContainer = Mount(w, body, "RightHand");
    model->leftHandContainer = Mount(w, body, "LeftHand");
    model->shieldContainer = Mount(w, body, "ShieldMount");
    model->customContainers = {Mount(w, body, "Back"), Mount(w, body, "Waist")};
    return body;
  }
  if (n == "GunModel") {
    engine::World::ConstructionScope scope(w);
    engine::GameObject* gun = w.CreateObject(n, parent);
    gun->AddComponent<engine::MeshRenderer>();
    auto* launch = gun->AddComponent<game::WeaponDamageLaunchTransform>();
    launch->damageLaunchTransform = w.CreateObject("Muzzle", gun);
    return gun;
  }
  if (n == "HeadModelA" || n == "HeadModelB" || n == "ShieldModel" || n == "CapeModel" || n == "WingsModel" ||
      n == "BeltModel" || n == "PistolModel") {
    engine::GameObject* part = w.CreateObject(n, parent);
    part->AddComponent<engine::MeshRenderer>();
    return part;
  }
  return nullptr;
}

// The World builds the test's models in code and everything else from its content.
inline void InstallTestModels(engine::World& w) {
  w.SetTemplateInstantiator([](engine::World& world, std::string_view name, engine::GameObject* parent) {
    if (engine::GameObject* built = BuildTestModel(world, name, parent)) return built;
    auto& content = world.Service<engine::Content>();
    if (!content.HasTemplate(name)) {
      engine::Log::Error("[test] no template {}", name);
      return static_cast<engine::GameObject*>(nullptr);
    }
    return content.Instantiate(name, parent);
  });
}

struct Catalogue {
  game::CharacterData* bodyA = nullptr;  // +20 max hp
  game::CharacterData* bodyB = nullptr;
  game::HeadData* headA = nullptr;
  game::HeadData* headB = nullptr;             // +5 max armour
  game::WeaponData* gun = nullptr;             // slot 0, right hand with a muzzle
  game::WeaponData* pistol = nullptr;          // slot 1, right hand only, no muzzle
  game::WeaponData* shieldSword = nullptr;     // slot 2, left hand and shield
  game::CustomEquipmentData* cape = nullptr;   // container 0, +7 max hp
  game::CustomEquipmentData* wings = nullptr;  // container 0 as well
  game::CustomEquipmentData* belt = nullptr;   // container 1
  game::CustomEquipmentData* charm = nullptr;  // container 5: the body has no such mount
  game::GameInstance* instance = nullptr;
};

// Records in the World's content and a catalogue over them (its Start runs at the next frame);
// `configure` may add to the catalogue before it wakes (maps and rules, bots, templates).
inline Catalogue AddCatalogue(engine::World& w,
                              const std::function<void(game::GameInstance&)>& configure = {}) {
  auto& content = w.Service<engine::Content>();
  Catalogue c;
  c.bodyA = content.Add<game::CharacterData>("TestBodyA");
  c.bodyA->modelObject = engine::TemplateRef<>("BodyModel");
  c.bodyA->stats.addMaxHp = 20;
  c.bodyB = content.Add<game::CharacterData>("TestBodyB");
  c.bodyB->modelObject = engine::TemplateRef<>("BodyModel");
  c.headA = content.Add<game::HeadData>("TestHeadA");
  c.headA->modelObject = engine::TemplateRef<>("HeadModelA");
  c.headB = content.Add<game::HeadData>("TestHeadB");
  c.headB->modelObject = engine::TemplateRef<>("HeadModelB");
  c.headB->stats.addMaxArmor = 5;
  c.gun = content.Add<game::WeaponData>("TestGun");
  c.gun->equipPosition = 0;
  c.gun->maxAmmo = 30;
  c.gun->maxReserveAmmo = 60;
  c.gun->rightHandObject = engine::TemplateRef<>("GunModel");
  c.pistol = content.Add<game::WeaponData>("TestPistol");
  c.pistol->equipPosition = 1;
  c.pistol->maxAmmo = 12;
  c.pistol->maxReserveAmmo = 48;
  c.pistol->rightHandObject = engine::TemplateRef<>("PistolModel");
  c.shieldSword = content.Add<game::WeaponData>("TestShieldSword");
  c.shieldSword->equipPosition = 2;
  c.shieldSword->unlimitAmmo = true;
  c.shieldSword->leftHandObject = engine::TemplateRef<>("PistolModel");
  c.shieldSword->shieldObject = engine::TemplateRef<>("ShieldModel");
  c.cape = content.Add<game::CustomEquipmentData>("TestCape");
  c.cape->containerIndex = 0;
  c.cape->stats.addMaxHp = 7;
  c.cape->modelObject = engine::TemplateRef<>("CapeModel");
  c.wings = content.Add<game::CustomEquipmentData>("TestWings");
  c.wings->containerIndex = 0;
  c.wings->stats.addMaxHp = 100;
  c.wings->modelObject = engine::TemplateRef<>("WingsModel");
  c.belt = content.Add<game::CustomEquipmentData>("TestBelt");
  c.belt->containerIndex = 1;
  c.belt->modelObject = engine::TemplateRef<>("BeltModel");
  c.charm = content.Add<game::CustomEquipmentData>("TestCharm");
  c.charm->containerIndex = 5;
  c.charm->modelObject = engine::TemplateRef<>("BeltModel");
  {
    engine::World::ConstructionScope scope(w);
    c.instance = w.CreateObject("GameInstance")->AddComponent<game::GameInstance>();
    c.instance->characters = {c.bodyA, c.bodyB};
    c.instance->heads = {c.headA, c.headB};
    c.instance->weapons = {c.gun, c.pistol, c.shieldSword};
    c.instance->customEquipments = {c.cape, c.wings, c.belt, c.charm};
    if (configure) configure(*c.instance);
  }
  return c;
}

// The networked character: view, character, and an over-head name, level and health bar.
template <typename Character = RecordingCharacter>
engine::GameObject* BuildCharacter(engine::World& w, const char* name) {
  engine::World::ConstructionScope scope(w);
  engine::GameObject* o = w.CreateObject(name);
  o->AddComponent<engine::NetworkView>();
  auto* c = o->AddComponent<Character>();
  engine::GameObject* overhead = w.CreateObject("Overhead", o);
  c->nameText = w.CreateObject("Name", overhead)->AddComponent<engine::Text>();
  c->levelText = w.CreateObject("Level", overhead)->AddComponent<engine::Text>();
  engine::GameObject* bar = w.CreateObject("HpBar", overhead);
  c->hpBarContainer = bar;
  c->hpFillImage = w.CreateObject("Fill", bar)->AddComponent<engine::Image>();
  c->hpText = w.CreateObject("HpText", bar)->AddComponent<engine::Text>();
  c->invincibleEffect = w.CreateObject("Invincible", o);
  c->LaserRendererObject = w.CreateObject("Laser", o);
  c->ScopeObject = w.CreateObject("Scope", o);
  return o;
}

// Everything a World needs to play test characters over the network.
inline Catalogue PrepareWorld(engine::World& w,
                              const std::function<void(game::GameInstance&)>& configure = {}) {
  InstallTestModels(w);
  auto& net = engine::NetworkService::Get(w);
  game::RegisterCharacterStatsType(net);
  net.RegisterTemplate(CHARACTER_TEMPLATE,
                       [](engine::World& world) { return BuildCharacter<>(world, CHARACTER_TEMPLATE); });
  net.RegisterTemplate(BOT_TEMPLATE,
                       [](engine::World& world) { return BuildCharacter<TestBot>(world, BOT_TEMPLATE); });
  return AddCatalogue(w, configure);
}

// Names of the models mounted on a character: body, head, weapons, then equipment by container.
inline std::vector<std::string> ModelParts(const game::CharacterEntity& c) {
  std::vector<std::string> parts;
  game::CharacterModel* model = c.characterModel();
  if (!model) return parts;
  parts.push_back(model->gameObject().name());
  if (model->headModel()) parts.push_back("head:" + model->headModel()->name());
  for (engine::GameObject* w : model->weaponModels()) parts.push_back("weapon:" + w->name());
  for (int i = 0; i < 8; ++i)
    if (engine::GameObject* e = model->customModel(i))
      parts.push_back("equipment" + std::to_string(i) + ":" + e->name());
  return parts;
}

}  // namespace chartest
