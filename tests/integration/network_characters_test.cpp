// Characters between members on the real service: a member's character initialised and spawned by the
// master client, a late joiner that receives every replicated value in order and builds the same
// model, and requests and updates forged by a member that has no say over the character.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/character/CharacterTestKit.h"
#include "network_cluster.h"

using namespace nettest;
using chartest::RecordingCharacter;
using game::CharacterEntity;

namespace {

// Members are initialised in declaration order, and the initialiser of `a` already calls Client(),
// which uses `cluster` and assigns `catA`. So `a` has to stay below both of them.
struct CharacterRoom : ::testing::Test {
  GameCluster cluster;
  chartest::Catalogue catA;
  chartest::Catalogue catB;
  engine::World& a = Client("A", catA);

  // The World is prepared with its catalogue before it connects. The check is an EXPECT because
  // gtest's ASSERT macros need a function that returns void, so a failed connection is reported
  // with the nickname and the World is returned anyway.
  engine::World& Client(const std::string& nickname, chartest::Catalogue& cat) {
    engine::World& w = cluster.AddClient(nickname);
    cat = chartest::PrepareWorld(w);
    GameCluster::Manager(w).ConnectToMaster();
    EXPECT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(w).InLobby(); })) << nickname;
    return w;
  }
  // A is in the room before a test body runs, so B always joins a room where A is already the
  // master client.
  void SetUp() override {
    GameCluster::Manager(a).CreateWaitingRoom();
    ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(a).InRoom(); }));
  }
  // The room name is read from A's client, so A must still be in its room when this is called.
  engine::World& Join(const std::string& nickname, chartest::Catalogue& cat) {
    engine::World& w = Client(nickname, cat);
    GameCluster::Manager(w).JoinRoom(GameCluster::Client(a).CurrentRoom()->name);
    EXPECT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(w).InRoom(); })) << nickname;
    return w;
  }
  // Returns null until the owner's object has reached this World and has its network view. Callers
  // therefore repeat the lookup inside StepUntil instead of asking once.
  static RecordingCharacter* CharacterOf(engine::World& in, int32_t owner) {
    for (auto* c : in.FindObjectsOfType<RecordingCharacter>())
      if (c->networkView() && c->networkView()->OwnerActor() == owner) return c;
    return nullptr;
  }
  static int32_t Actor(engine::World& w) { return GameCluster::Client(w).LocalActorNumber(); }

  // The master's own character with a full loadout, spawned, past its invincibility, with progress.
  RecordingCharacter* MastersCharacter() {
    engine::GameObject* o =
        GameCluster::Net(a).Instantiate(chartest::CHARACTER_TEMPLATE, {3, 0, 4}, engine::Quat(1, 0, 0, 0));
    EXPECT_NE(o, nullptr);
    auto* c = o->GetComponent<RecordingCharacter>();
    // Three weapons are passed so that index 2, selected further down, exists and differs from the
    // first slot.
    c->CmdInit(catA.headB->GetHashId(), catA.bodyA->GetHashId(),
               {catA.pistol->GetHashId(), catA.gun->GetHashId(), catA.shieldSword->GetHashId()},
               {catA.cape->GetHashId(), catA.belt->GetHashId()}, "skin:red");
    EXPECT_TRUE(cluster.StepUntil([&] { return c->isReady() && c->hp() > 0 && !c->isInvincible(); }));
    // The catalogue answers for the World being stepped: calls from the test name it.
    engine::WorldScope inA(a);
    // These values are set after the spawn has finished, so the spawn cannot overwrite them. No
    // level is set here, yet the late-joiner test requires one above 1: it has to follow from the
    // experience.
    c->SetArmor(40);
    c->SetExp(75);
    game::CharacterStats bonus;
    bonus.addMaxHp = 9;
    bonus.addDamageRateLeechHp = 0.25f;
    c->SetAddStats(bonus);
    c->SetSelectWeaponIndex(2);
    c->SetWatchAdsCount(1);
    c->SetScore(12);
    c->SetKillCount(3);
    // Five frames are 0.1 s of virtual time, in which the changes can go out before a test carries
    // on.
    cluster.Steps(5);
    return c;
  }
};

TEST_F(CharacterRoom, ALateJoinerReceivesTheValuesInOrderAndBuildsTheSameModel) {
  // The checks before B joins make sure the master's values differ from a fresh character's.
  // Otherwise the comparisons below could pass on defaults. The six parts are body, head, two
  // weapon models and two pieces of equipment.
  RecordingCharacter* onA = MastersCharacter();
  ASSERT_NE(onA, nullptr);
  ASSERT_GT(onA->level(), 1);
  ASSERT_EQ(onA->selectWeaponIndex(), 2);
  ASSERT_EQ(chartest::ModelParts(*onA).size(), 6u);

  // B joins after all the changes were made, so what its copy shows was delivered to a late joiner
  // and not picked up as live updates.
  engine::World& b = Join("B", catB);
  RecordingCharacter* onB = nullptr;
  ASSERT_TRUE(cluster.StepUntil([&] {
    onB = CharacterOf(b, Actor(a));
    return onB && onB->received.size() >= 15;
  }));
  // The wait ends at the fifteenth value. Ten more frames give a repeated or surplus value time to
  // arrive, and the exact comparison of the list would then fail.
  cluster.Steps(10);
  EXPECT_EQ(onB->received, (std::vector<std::string>{
                               "Hp", "Armor", "Exp", "Level", "StatPoint", "WatchAdsCount", "SelectCharacter",
                               "SelectHead", "SelectWeapons", "SelectCustomEquipments", "SelectWeaponIndex",
                               "IsInvincible", "AttackingActionId", "AddStats", "Extra"}));
  EXPECT_EQ(onB->hp(), onA->hp());
  EXPECT_EQ(onB->armor(), 40);
  EXPECT_EQ(onB->exp(), onA->exp());
  EXPECT_EQ(onB->level(), onA->level());
  EXPECT_EQ(onB->statPoint(), onA->statPoint());
  EXPECT_EQ(onB->watchAdsCount(), 1);
  EXPECT_EQ(onB->selectCharacter(), onA->selectCharacter());
  EXPECT_EQ(onB->selectHead(), onA->selectHead());
  EXPECT_EQ(onB->selectWeapons(), onA->selectWeapons());
  EXPECT_EQ(onB->selectCustomEquipments(), onA->selectCustomEquipments());
  EXPECT_EQ(onB->selectWeaponIndex(), 2);
  EXPECT_EQ(onB->addStats(), onA->addStats());
  EXPECT_EQ(onB->extra(), "skin:red");
  // Score and kill count are not among the fifteen recorded names, so they are checked by value.
  EXPECT_EQ(onB->score(), 12);
  EXPECT_EQ(onB->killCount(), 3);
  EXPECT_EQ(onB->TotalHp(), onA->TotalHp());
  for (int slot = 0; slot < CharacterEntity::MAX_EQUIPPABLE_WEAPON_AMOUNT; ++slot)
    EXPECT_EQ(onB->equippedWeapon(slot).weaponId, onA->equippedWeapon(slot).weaponId) << "slot " << slot;
  EXPECT_EQ(chartest::ModelParts(*onB), chartest::ModelParts(*onA));
  // Comparing the two Worlds alone would accept two equally wrong models, so the parts are also
  // pinned by name.
  EXPECT_EQ(chartest::ModelParts(*onB),
            (std::vector<std::string>{"BodyModel", "head:HeadModelB", "weapon:PistolModel",
                                      "weapon:ShieldModel", "equipment0:CapeModel", "equipment1:BeltModel"}));
  EXPECT_EQ(onB->playerName(), "A");
}

TEST_F(CharacterRoom, AMembersCharacterIsInitialisedAndSpawnedByTheMaster) {
  engine::World& b = Join("B", catB);
  engine::GameObject* o =
      GameCluster::Net(b).Instantiate(chartest::CHARACTER_TEMPLATE, {0, 0, 0}, engine::Quat(1, 0, 0, 0));
  ASSERT_NE(o, nullptr);
  auto* mine = o->GetComponent<RecordingCharacter>();
  // B calls this on its own copy. The wait below needs A's copy to be ready and B's to have hit
  // points, so it covers both the request to the master and the result coming back.
  mine->CmdInit(catB.headA->GetHashId(), catB.bodyB->GetHashId(), {catB.gun->GetHashId()},
                {catB.cape->GetHashId()}, "");
  RecordingCharacter* onMaster = nullptr;
  ASSERT_TRUE(cluster.StepUntil([&] {
    onMaster = CharacterOf(a, Actor(b));
    return onMaster && onMaster->isReady() && mine->hp() > 0;
  }));
  EXPECT_EQ(mine->hp(), 107);
  EXPECT_EQ(onMaster->hp(), 107);
  {
    // Local() takes no World and answers for the one in scope. A created no character in this
    // test, so the same call gives null there.
    engine::WorldScope inB(b);
    EXPECT_EQ(game::BaseNetworkGameCharacter::Local(), mine) << "each runtime has its own local character";
  }
  {
    engine::WorldScope inA(a);
    EXPECT_EQ(game::BaseNetworkGameCharacter::Local(), nullptr);
  }
  EXPECT_EQ(chartest::ModelParts(*mine), chartest::ModelParts(*onMaster));
  EXPECT_EQ(mine->equippedWeapon(0).currentAmmo, 30);

  // A member's own setter of a master value changes nothing anywhere.
  mine->SetRawHp(1);
  mine->SetScore(50);
  // Ten frames give a wrongly accepted change time to spread before both copies are checked.
  cluster.Steps(10);
  EXPECT_EQ(mine->hp(), 107);
  EXPECT_EQ(onMaster->hp(), 107);
  EXPECT_EQ(mine->score(), 0);

  // The master's damage reaches the owner; the owner's death is counted once.
  {
    engine::WorldScope inA(a);
    // Invincibility is cleared first, since the character has only just spawned. The 500 damage
    // exceeds its 107 hit points, and the owner must then see exactly 0.
    onMaster->SetIsInvincible(false);
    ASSERT_TRUE(onMaster->ReceiveDamage(nullptr, 500));
  }
  ASSERT_TRUE(cluster.StepUntil([&] { return mine->hp() == 0 && mine->dieCount() == 1; }));
  EXPECT_TRUE(mine->IsDead());

  // A member that stays dead without asking for a respawn leaves the room after a minute.
  const double diedAt = mine->deathTime();
  // The limit of 5000 frames is 100 s of virtual time, enough for the minute to pass. The
  // wall-clock limit is raised to 30 s because the default of 5 s may be too short for that many
  // frames.
  ASSERT_TRUE(cluster.StepUntil([&] { return !GameCluster::Net(b).InRoom(); }, 5000, 30));
  EXPECT_GE(b.time().unscaledTime() - diedAt, CharacterEntity::DISCONNECT_WHEN_NOT_RESPAWN_DURATION);
  EXPECT_LT(b.time().unscaledTime() - diedAt, CharacterEntity::DISCONNECT_WHEN_NOT_RESPAWN_DURATION + 1);
}

TEST_F(CharacterRoom, RequestsAndUpdatesForgedByAnotherMemberAreIgnored) {
  RecordingCharacter* onA = MastersCharacter();
  ASSERT_NE(onA, nullptr);
  {
    engine::WorldScope inA(a);
    // 50 is neither a full value nor the forged 1, so a respawn and a forged update would both
    // show.
    onA->SetHp(50);
  }
  engine::World& b = Join("B", catB);
  RecordingCharacter* onB = nullptr;
  ASSERT_TRUE(cluster.StepUntil([&] {
    onB = CharacterOf(b, Actor(a));
    return onB && onB->received.size() >= 15;
  }));
  const game::CharacterStats stats = onA->addStats();
  const int32_t body = onA->selectCharacter();

  // The capture has to exist before the forged calls, because the log lines they cause are checked
  // at the end.
  engine::LogCapture log;
  auto* view = onB->networkView();
  // B sends through its copy of A's character. The MasterRPC calls imitate requests to the master,
  // and the OthersRPC calls imitate updates that the master would send.
  game::MasterRPC(view, &CharacterEntity::RpcServerInit, catB.headA->GetHashId(), catB.bodyB->GetHashId(),
                  std::vector<int32_t>{}, std::vector<int32_t>{}, std::string("forged"));
  game::MasterRPC(view, &CharacterEntity::RpcServerRespawn, false);
  game::MasterRPC(view, &CharacterEntity::RpcServerAddBonuses, 1200, true, true, true, true);
  game::MasterRPC(view, &CharacterEntity::RpcServerAddAttribute, std::string("AttributeVitality"));
  game::OthersRPC(view, &CharacterEntity::RpcUpdateHp, 1);
  game::OthersRPC(view, &CharacterEntity::RpcUpdateSelectCharacter, catB.bodyB->GetHashId());
  game::OthersRPC(view, &game::BaseNetworkGameCharacter::RpcUpdateScore, 999);
  cluster.Steps(40);

  EXPECT_EQ(onA->hp(), 50) << "no forged respawn, no forged hit points";
  EXPECT_EQ(onA->selectCharacter(), body);
  EXPECT_EQ(onA->extra(), "skin:red");
  EXPECT_EQ(onA->addStats(), stats);
  EXPECT_EQ(onA->score(), 12);
  EXPECT_EQ(onB->hp(), 50) << "the other member's copy keeps the master's value too";
  EXPECT_EQ(onB->selectCharacter(), body);
  // The log lines name the call and B's actor number. They show that these two requests arrived
  // and were refused, not merely lost on the way.
  EXPECT_TRUE(log.Contains("RpcServerInit from actor " + std::to_string(Actor(b))));
  EXPECT_TRUE(log.Contains("RpcServerRespawn from actor " + std::to_string(Actor(b))));
}

}  // namespace
