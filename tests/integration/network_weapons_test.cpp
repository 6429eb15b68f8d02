// Weapons between members on the real service: every member plays every attack and flies its own
// projectiles, while only the master client's copies change hit points and spend rounds.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "game/character/WeaponFixture.h"
#include "game/input/InputManager.h"
#include "network_cluster.h"

using namespace nettest;
using chartest::RecordingCharacter;
using game::CharacterEntity;
using game::DamageEntity;

namespace {

struct WeaponRoom : ::testing::Test {
  GameCluster cluster;
  chartest::Catalogue catA;
  chartest::Catalogue catB;
  engine::World& a = Client("A", catA);

  engine::World& Client(const std::string& nickname, chartest::Catalogue& cat) {
    engine::World& w = cluster.AddClient(nickname);
    cat = chartest::PrepareWorld(w);
    chartest::PrepareWeapons(w, cat);
    GameCluster::Manager(w).ConnectToMaster();
    EXPECT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(w).InLobby(); })) << nickname;
    return w;
  }
  void SetUp() override {
    GameCluster::Manager(a).CreateWaitingRoom();
    ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(a).InRoom(); }));
  }
  engine::World& Join(const std::string& nickname, chartest::Catalogue& cat) {
    engine::World& w = Client(nickname, cat);
    GameCluster::Manager(w).JoinRoom(GameCluster::Client(a).CurrentRoom()->name);
    EXPECT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(w).InRoom(); })) << nickname;
    return w;
  }
  static RecordingCharacter* CharacterOf(engine::World& in, int32_t owner) {
    for (auto* c : in.FindObjectsOfType<RecordingCharacter>())
      if (c->networkView() && c->networkView()->OwnerActor() == owner) return c;
    return nullptr;
  }
  static int32_t Actor(engine::World& w) { return GameCluster::Client(w).LocalActorNumber(); }
  static size_t Flying(engine::World& w) { return w.FindObjectsOfType<DamageEntity>().size(); }

  // A member's own fighter with the gun, spawned by the master client.
  RecordingCharacter* Fighter(engine::World& owner, chartest::Catalogue& cat) {
    engine::GameObject* o =
        GameCluster::Net(owner).Instantiate(chartest::FIGHTER_TEMPLATE, {0, 0, 0}, engine::Quat(1, 0, 0, 0));
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    auto* c = o->GetComponent<RecordingCharacter>();
    c->CmdInit(cat.headA->GetHashId(), cat.bodyB->GetHashId(), {cat.gun->GetHashId()}, {}, "");
    EXPECT_TRUE(cluster.StepUntil([&] { return c->hp() > 0; }));
    return c;
  }
  // The same place and facing on every member (this test's characters stream no transform).
  static void Place(std::initializer_list<CharacterEntity*> copies, engine::Vec3 position) {
    for (CharacterEntity* c : copies) {
      c->transform().SetPosition(position);
      c->transform().SetRotation(engine::Quat(1, 0, 0, 0));
    }
  }
};

TEST_F(WeaponRoom, EveryMemberSeesTheShotsButOnlyTheMastersHitsCount) {
  engine::World& b = Join("B", catB);
  RecordingCharacter* shooterOnB = Fighter(b, catB);  // B's own character: B is its owner, not the master
  RecordingCharacter* targetOnA = Fighter(a, catA);   // A's own character, A being the master
  ASSERT_TRUE(shooterOnB && targetOnA);
  RecordingCharacter* shooterOnA = nullptr;
  RecordingCharacter* targetOnB = nullptr;
  ASSERT_TRUE(cluster.StepUntil([&] {
    shooterOnA = CharacterOf(a, Actor(b));
    targetOnB = CharacterOf(b, Actor(a));
    // Spawned by the master client (which makes them invincible for a moment) and armed on every member.
    return shooterOnA && targetOnB && shooterOnA->isReady() && targetOnA->isReady() && targetOnB->hp() > 0 &&
           shooterOnA->equippedWeapon(0).weaponId == catA.gun->GetHashId();
  }));
  {
    engine::WorldScope inA(a);
    shooterOnA->SetIsInvincible(false);
    targetOnA->SetIsInvincible(false);
  }
  ASSERT_TRUE(cluster.StepUntil([&] { return !targetOnB->isInvincible() && !shooterOnB->isInvincible(); }));
  Place({shooterOnA, shooterOnB}, {0, 0, 0});
  Place({targetOnA, targetOnB}, {0, 0, 6});
  cluster.Steps(2);
  const int32_t hpBefore = targetOnA->hp();
  ASSERT_EQ(hpBefore, 100);

  // B attacks: its owner chooses with its aiming stick, every member plays it.
  {
    engine::WorldScope inB(b);
    b.Service<engine::Platform>().mobile = true;
    game::InputManager::SetAxis("Mouse Y", 1);
  }
  bool flewOnA = false;
  bool flewOnB = false;
  ASSERT_TRUE(cluster.StepUntil([&] {
    flewOnA = flewOnA || Flying(a) > 0;
    flewOnB = flewOnB || Flying(b) > 0;
    if (flewOnB) {
      engine::WorldScope inB(b);
      game::InputManager::SetAxis("Mouse Y", 0);
    }
    return flewOnA && flewOnB;
  }));
  ASSERT_TRUE(cluster.StepUntil([&] {
    return Flying(a) == 0 && Flying(b) == 0 && targetOnB->hp() < hpBefore;
  })) << "both copies of each shot ended";
  cluster.Steps(30);

  // One hit's worth came off, and only once: the owner's copy of the hit changed nothing.
  const int32_t loss = hpBefore - targetOnA->hp();
  const int32_t shots = 30 - shooterOnA->equippedWeapon(0).currentAmmo;
  ASSERT_GE(shots, 1);
  EXPECT_GE(loss, 10 * shots);
  EXPECT_LE(loss, 11 * shots) << "10 damage, varied by at most 7 % and rounded up, per round spent";
  EXPECT_EQ(targetOnB->hp(), targetOnA->hp());
  EXPECT_EQ(shooterOnB->equippedWeapon(0).currentAmmo, shooterOnA->equippedWeapon(0).currentAmmo)
      << "the master spends the rounds and tells the owner";
}

TEST_F(WeaponRoom, AReloadAskedByItsOwnerPlaysOnEveryMemberAndTheMasterFillsTheMagazine) {
  engine::World& b = Join("B", catB);
  catA.gun->reloadDuration = 0.4f;
  catB.gun->reloadDuration = 0.4f;
  RecordingCharacter* onB = Fighter(b, catB);
  ASSERT_NE(onB, nullptr);
  RecordingCharacter* onA = nullptr;
  ASSERT_TRUE(cluster.StepUntil([&] {
    onA = CharacterOf(a, Actor(b));
    return onA && onA->isReady() && onA->equippedWeapon(0).weaponId == catA.gun->GetHashId();
  }));
  {
    engine::WorldScope inA(a);
    // The master empties most of the magazine and tells everyone.
    game::AllRPC(onA->networkView(), &CharacterEntity::RpcUpdateEquippedWeaponsAmmo, 0, 4, 60);
  }
  ASSERT_TRUE(cluster.StepUntil([&] { return onB->equippedWeapon(0).currentAmmo == 4; }));
  {
    engine::WorldScope inB(b);
    onB->Reload();
  }
  bool reloadedOnA = false;
  bool reloadedOnB = false;
  ASSERT_TRUE(cluster.StepUntil([&] {
    reloadedOnA = reloadedOnA || onA->isReloading();
    reloadedOnB = reloadedOnB || onB->isReloading();
    return reloadedOnA && reloadedOnB && !onA->isReloading() && !onB->isReloading() &&
           onB->equippedWeapon(0).currentAmmo == 30;
  }));
  EXPECT_EQ(onA->equippedWeapon(0).currentAmmo, 30);
  EXPECT_EQ(onA->equippedWeapon(0).currentReserveAmmo, 34);
  EXPECT_EQ(onB->equippedWeapon(0).currentReserveAmmo, 34);
}

}  // namespace
