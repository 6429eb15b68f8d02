// A player's own character on a client that is not the room's master, on the real room service in this
// process: the host creates the room and loads the match scene for both, the guest joins and plays its
// character from its own input. What the guest's owner does by itself (the aiming aids, the automatic
// reload) must work there as it does on the master client.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/input/Input.h"
#include "engine/input/ScriptedInputDevice.h"
#include "engine/platform/Platform.h"
#include "game/character/CharacterMatchFixture.h"
#include "game/economy/TimeSystem.h"
#include "roomnet/server/Server.h"
#include "support/StepUntil.h"
#include "support/TestServerConfig.h"

namespace chartest {
namespace {

// Counts the reload requests its owner sends, and sends them on unless told to lose them (a master that
// cannot act on one).
class CountingCharacter : public RecordingCharacter {
 public:
  int reloadRequests = 0;
  bool holdReloads = false;
  void CmdReload() override {
    ++reloadRequests;
    if (!holdReloads) RecordingCharacter::CmdReload();
  }
};

constexpr const char* GUEST_TEMPLATE = "TestGuestCharacter";

struct Client {
  engine::World world;
  Catalogue cat;
  TestGameManager* manager = nullptr;
  game::TimeSystem* bonuses = nullptr;

  engine::NetworkService& net() { return engine::NetworkService::Get(world); }
};

class GuestCharacter : public ::testing::Test {
 protected:
  static constexpr double FRAME = 0.02;
  std::unique_ptr<roomnet::Server> server;
  Client host, guest;

  void SetUp() override {
    server = std::make_unique<roomnet::Server>(testsupport::QuietTestServerConfig());
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
    for (Client* c : {&host, &guest}) {
      engine::WorldScope scope(c->world);
      c->cat = PrepareWorld(c->world);
      c->net().RegisterTemplate(GUEST_TEMPLATE, [](engine::World& w) {
        return BuildCharacter<CountingCharacter>(w, GUEST_TEMPLATE);
      });
      c->world.RegisterScene("Menu", [](engine::World& w, std::string&) {
        w.CreateObject("Manager")->AddComponent<TestGameManager>();
        return true;
      });
      c->world.RegisterScene("Match", [](engine::World& w, std::string&) {
        w.CreateObject("Gameplay")->AddComponent<game::GameplayManager>();
        return true;
      });
      c->world.LoadScene("Menu");
      c->manager = dynamic_cast<TestGameManager*>(c->world.Instance<game::SimpleNetworkManager>());
      ASSERT_NE(c->manager, nullptr);
      c->manager->offlineScene.sceneName = "Menu";
      c->manager->onlineScene.sceneName = "Match";
      c->manager->randomAlphaNumericName = false;
      c->world.Service<engine::Platform>().mobile = false;
      ASSERT_TRUE(c->net().ConnectToMaster("127.0.0.1", server->Port()));
    }
    ASSERT_TRUE(Until([&] {
      return host.net().State() == engine::NetworkClientState::ConnectedToMaster &&
             guest.net().State() == engine::NetworkClientState::ConnectedToMaster;
    }));
    {
      engine::WorldScope scope(host.world);
      host.manager->roomName = "guest-room";
      host.manager->CreateRoom();
    }
    ASSERT_TRUE(Until([&] { return host.net().InRoom() && host.world.activeScene() == "Match"; }));
    ASSERT_TRUE(guest.net().JoinRoom(host.net().CurrentRoom()->name));
    ASSERT_TRUE(Until([&] { return guest.net().InRoom() && guest.world.activeScene() == "Match"; }));
    ASSERT_TRUE(host.net().IsMasterClient());
    ASSERT_FALSE(guest.net().IsMasterClient());
    // The bonuses of the match scene (a scene load would take them with the menu's).
    for (Client* c : {&host, &guest}) {
      engine::World::ConstructionScope construction(c->world);
      c->bonuses = c->world.CreateObject("Bonuses")->AddComponent<game::TimeSystem>();
    }
  }

  void Step() {
    server->Service(0);
    for (Client* c : {&host, &guest}) c->world.Step(FRAME);
    server->Service(0);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  bool Until(const std::function<bool()>& f, double seconds = 5) {
    return testsupport::StepUntil([this] { Step(); }, f, seconds);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }

  // The guest's own character, initialised with the gun by the master and spawned.
  CountingCharacter* SpawnGuestCharacter() {
    engine::WorldScope scope(guest.world);
    engine::GameObject* o = guest.net().Instantiate(GUEST_TEMPLATE, {0, 0, 0}, engine::Quat(1, 0, 0, 0));
    if (!o) return nullptr;
    auto* c = o->GetComponent<CountingCharacter>();
    for (Client* k : {&host, &guest}) {
      k->cat.gun->AttackAnimations[3] = game::AttackAnimation{3, 0.2f, 0.1f, 1, false};
      k->cat.gun->reloadDuration = 1;
    }
    c->CmdInit(guest.cat.headA->GetHashId(), guest.cat.bodyB->GetHashId(), {guest.cat.gun->GetHashId()}, {},
               "");
    const bool spawned = Until([&] { return c->hp() > 0 && c->GetWeaponData() != nullptr; });
    return spawned ? c : nullptr;
  }
  // The host's copy of the guest's character.
  CountingCharacter* HostCopy(const CountingCharacter& c) {
    for (auto* copy : host.world.FindObjectsOfType<CountingCharacter>())
      if (copy->networkView()->ViewId() == c.networkView()->ViewId()) return copy;
    return nullptr;
  }
};

TEST_F(GuestCharacter, TheAimingAidsShowForThePlayersOwnCharacterAwayFromTheMaster) {
  CountingCharacter* c = SpawnGuestCharacter();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->IsMine());
  ASSERT_FALSE(c->IsMasterClient());
  {
    engine::WorldScope scope(guest.world);
    guest.bonuses->LaserBonusRemainTime = 1000;
    guest.bonuses->ScopeBonusRemainTime = 1000;
    guest.bonuses->RefreshFlags();
  }
  ASSERT_FALSE(c->LaserRendererObject->activeSelf());
  // The master's copy of the guest's character: the guest's aids are the guest's own business.
  CountingCharacter* copy = HostCopy(*c);
  ASSERT_NE(copy, nullptr);
  copy->LaserRendererObject->SetActive(false);
  copy->ScopeObject->SetActive(false);
  auto& keys = guest.world.Service<engine::Input>().Scripted();
  keys.Press(engine::KeyCode::Mouse0);
  Steps(25);  // half a second: past the aids' quarter-second delay
  EXPECT_TRUE(c->LaserRendererObject->activeSelf()) << "the laser bonus shows its sight while firing";
  EXPECT_TRUE(c->ScopeObject->activeSelf()) << "the scope bonus shows its aid while firing";
  keys.Release(engine::KeyCode::Mouse0);
  Steps(2);
  EXPECT_FALSE(c->LaserRendererObject->activeSelf() || c->ScopeObject->activeSelf()) << "released: hidden";

  EXPECT_FALSE(copy->LaserRendererObject->activeSelf() || copy->ScopeObject->activeSelf());

  // Dead, the owner hides them even while still firing.
  keys.Press(engine::KeyCode::Mouse0);
  Steps(25);
  ASSERT_TRUE(c->LaserRendererObject->activeSelf());
  {
    engine::WorldScope scope(host.world);
    copy->SetHp(0);
  }
  ASSERT_TRUE(Until([&] { return c->hp() <= 0; }));
  Steps(2);
  EXPECT_FALSE(c->LaserRendererObject->activeSelf() || c->ScopeObject->activeSelf()) << "dead: hidden";
  keys.Release(engine::KeyCode::Mouse0);
}

TEST_F(GuestCharacter, AnEmptyMagazineAsksTheMasterForOneReloadNotOneAFrame) {
  CountingCharacter* c = SpawnGuestCharacter();
  ASSERT_NE(c, nullptr);
  CountingCharacter* copy = HostCopy(*c);
  ASSERT_NE(copy, nullptr);
  // The master empties the magazine; the guest learns of it and reloads by itself.
  {
    engine::WorldScope scope(host.world);
    game::EquippedWeapon slot = copy->CurrentEquippedWeapon();
    slot.currentAmmo = 0;
    slot.currentReserveAmmo = 20;
    copy->PutInSlot(copy->selectWeaponIndex(), slot);
  }
  ASSERT_TRUE(Until([&] { return c->CurrentEquippedWeapon().currentAmmo == 0; }));
  // The answer takes a round trip through the service: several frames of an empty magazine.
  ASSERT_TRUE(Until([&] { return c->isReloading(); }));
  EXPECT_EQ(c->reloadRequests, 1) << "one request for one empty magazine";
  ASSERT_TRUE(Until([&] { return !c->isReloading(); }, 10));
  EXPECT_EQ(c->CurrentEquippedWeapon().currentAmmo, guest.cat.gun->maxAmmo);
  EXPECT_EQ(c->reloadRequests, 1);

  // A request the master does not act on is asked again, but only after a while.
  c->holdReloads = true;
  const int before = c->reloadRequests;
  {
    engine::WorldScope scope(host.world);
    game::EquippedWeapon slot = copy->CurrentEquippedWeapon();
    slot.currentAmmo = 0;
    copy->PutInSlot(copy->selectWeaponIndex(), slot);
  }
  ASSERT_TRUE(Until([&] { return c->CurrentEquippedWeapon().currentAmmo == 0; }));
  Step();
  const double start = guest.world.time().unscaledTime();
  EXPECT_EQ(c->reloadRequests, before + 1) << "an empty magazine asks at once";
  Steps(static_cast<int>(game::CharacterEntity::AUTO_RELOAD_RETRY_DURATION / FRAME) / 2);
  EXPECT_EQ(c->reloadRequests, before + 1) << "unanswered for half the retry time: still the one request";
  while (guest.world.time().unscaledTime() - start < game::CharacterEntity::AUTO_RELOAD_RETRY_DURATION + 0.1)
    Step();
  EXPECT_EQ(c->reloadRequests, before + 2) << "unanswered past the retry time: asked once more";
}

}  // namespace
}  // namespace chartest
