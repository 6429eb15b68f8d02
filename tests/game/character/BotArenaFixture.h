#pragma once
// Bots in the offline match with the test weapons: a bot template with the body and capsule of the
// game's bot (its origin at the feet), bots armed with the gun and the pistol, walking characters, and
// boxes for floors (walkable areas of the navigation mesh) and walls (obstacles).
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshArea.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/character/BotEntity.h"
#include "game/character/WeaponFixture.h"

namespace chartest {

inline constexpr const char* SLOT_BOT_TEMPLATE = "TestSlotBot";
inline constexpr const char* FLOATING_BOT_TEMPLATE = "TestFloatingBot";
inline constexpr const char* WALKER_TEMPLATE = "TestWalker";

// A bot whose weapon slots a test may fill directly and which comes back at one of its spawn points.
class SlotBot : public game::BotEntity {
 public:
  std::vector<engine::Vec3> spawnPoints;
  void PutInSlot(int index, const game::EquippedWeapon& weapon) { SetEquippedWeapon(index, weapon); }
  engine::Vec3 GetSpawnPosition() override {
    if (spawnPoints.empty()) return transform().position();
    return spawnPoints[static_cast<size_t>(world().random().Range(0, static_cast<int>(spawnPoints.size())))];
  }
};

// The body of the game's character templates: a capsule standing on the object's origin.
template <typename Character>
engine::GameObject* BuildBodied(engine::World& w, const char* name, bool gravity) {
  engine::World::ConstructionScope scope(w);
  engine::GameObject* o = BuildCharacter<Character>(w, name);
  auto* body = o->AddComponent<engine::Rigidbody>();
  body->useGravity = gravity;
  body->SetFreezeRotation(true);
  auto* capsule = o->AddComponent<engine::CapsuleCollider>();
  capsule->center = {0, 1, 0};
  capsule->radius = 0.45f;
  capsule->height = 2;
  o->SetLayer(game::GameInstance::DEFAULT_CHARACTER_LAYER);
  // The model (and with it the muzzle) at chest height, as on the game's templates.
  engine::GameObject* model = w.CreateObject("Model", o);
  model->transform().SetLocalPosition({0, 1, 0});
  o->GetComponent<Character>()->characterModelTransform = model;
  return o;
}

// A static box; with an area it is walkable ground of that area, else an obstacle.
inline engine::GameObject* AddBox(engine::World& w, const char* name, engine::Vec3 centre, engine::Vec3 size,
                                  int area = -1) {
  engine::World::ConstructionScope scope(w);
  engine::GameObject* o = w.CreateObject(name);
  o->transform().SetPosition(centre);
  o->AddComponent<engine::BoxCollider>()->size = size;
  if (area >= 0) o->AddComponent<engine::NavMeshArea>()->area = area;
  return o;
}

struct BotMatch : WeaponMatch {
  void SetUp() override {
    WeaponMatch::SetUp();
    if (HasFatalFailure()) return;
    net().RegisterTemplate(SLOT_BOT_TEMPLATE,
                           [](engine::World& w) { return BuildBodied<SlotBot>(w, SLOT_BOT_TEMPLATE, true); });
    net().RegisterTemplate(FLOATING_BOT_TEMPLATE, [](engine::World& w) {
      return BuildBodied<SlotBot>(w, FLOATING_BOT_TEMPLATE, false);
    });
    net().RegisterTemplate(WALKER_TEMPLATE, [](engine::World& w) {
      return BuildBodied<RecordingCharacter>(w, WALKER_TEMPLATE, true);
    });
  }

  engine::GameObject* Box(const char* name, engine::Vec3 centre, engine::Vec3 size, int area = -1) {
    return AddBox(world, name, centre, size, area);
  }

  // A bot the way the game rule makes one: created as a room object (it spawns at once), then given a
  // loadout and the health of its body; past its spawn invincibility, at `at`.
  SlotBot* MakeBot(engine::Vec3 at, bool gravity) {
    engine::GameObject* o = net().InstantiateRoomObject(gravity ? SLOT_BOT_TEMPLATE : FLOATING_BOT_TEMPLATE,
                                                        at, engine::Quat(1, 0, 0, 0));
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    auto* bot = o->GetComponent<SlotBot>();
    bot->SetPlayerName("Bot");
    bot->SetSelectHead(cat.headA->GetHashId());
    bot->SetSelectCharacter(cat.bodyB->GetHashId());
    bot->SetSelectWeapons({cat.gun->GetHashId(), cat.pistol->GetHashId()});
    bot->SetHp(bot->TotalHp());
    bot->SetIsInvincible(false);
    bot->transform().SetPosition(at);
    bot->transform().SetRotation(engine::Quat(1, 0, 0, 0));
    return bot;
  }

  // A character of this client standing on the ground at `at`, spawned, past its invincibility.
  RecordingCharacter* Walker(engine::Vec3 at) {
    RecordingCharacter* c = Spawn(cat.headA, cat.bodyB, {cat.gun->GetHashId()}, {}, WALKER_TEMPLATE);
    if (!c) return nullptr;
    c->SetIsInvincible(false);
    c->transform().SetPosition(at);
    Step();
    return c;
  }
};

}  // namespace chartest
