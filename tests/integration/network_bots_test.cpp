// Bots between members on the real service: a bot is a room object the master client creates and
// drives; its name reaches every member and late joiners, its walk reaches the others through the
// transform stream, and when the master client leaves, the new master client drives it on.
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/network/NetworkTransform.h"
#include "game/character/BotEntity.h"
#include "game/character/CharacterTestKit.h"
#include "network_cluster.h"

using namespace nettest;
using game::BotEntity;

namespace {

constexpr const char* WANDERER_TEMPLATE = "NetTestWanderer";
constexpr const char* WALKER_TEMPLATE = "NetTestWalker";

struct BotRoom : ::testing::Test {
  GameCluster cluster;
  chartest::Catalogue catA;
  chartest::Catalogue catB;
  chartest::Catalogue catC;
  engine::World& a = Client("A", catA);

  engine::World& Client(const std::string& nickname, chartest::Catalogue& cat) {
    engine::World& w = cluster.AddClient(nickname);
    cat = chartest::PrepareWorld(w);
    // A bot that streams its transform, with nothing to fight: it only wanders.
    GameCluster::Net(w).RegisterTemplate(WANDERER_TEMPLATE, [](engine::World& world) {
      engine::GameObject* o = chartest::BuildCharacter<BotEntity>(world, WANDERER_TEMPLATE);
      engine::World::ConstructionScope scope(world);
      o->AddComponent<engine::NetworkTransform>();
      auto* bot = o->GetComponent<BotEntity>();
      bot->characteristic = game::Characteristic::NoneAttack;
      bot->updateMovementDuration = 0.5f;
      return o;
    });
    // A player's character that streams its transform.
    GameCluster::Net(w).RegisterTemplate(WALKER_TEMPLATE, [](engine::World& world) {
      engine::GameObject* o = chartest::BuildCharacter<>(world, WALKER_TEMPLATE);
      engine::World::ConstructionScope scope(world);
      o->AddComponent<engine::NetworkTransform>();
      return o;
    });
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
  static BotEntity* BotIn(engine::World& w) { return w.FindObjectOfType<BotEntity>(); }
  // Steps until the bot's copy in `w` has moved `distance` from where it stands now.
  bool MovesIn(engine::World& w, float distance) {
    BotEntity* bot = BotIn(w);
    if (!bot) return false;
    const engine::Vec3 from = bot->transform().position();
    return cluster.StepUntil([&] { return glm::length(bot->transform().position() - from) > distance; },
                             2000);
  }
};

TEST_F(BotRoom, TheMasterDrivesABotItsNameReachesLateJoinersAndANewMasterTakesOver) {
  engine::World& b = Join("B", catB);
  BotEntity* onA = nullptr;
  {
    engine::WorldScope inA(a);
    engine::GameObject* o =
        GameCluster::Net(a).InstantiateRoomObject(WANDERER_TEMPLATE, {0, 0, 0}, engine::Quat(1, 0, 0, 0));
    ASSERT_NE(o, nullptr);
    onA = o->GetComponent<BotEntity>();
    onA->SetPlayerName("Rusty");
    onA->SetSelectHead(catA.headA->GetHashId());
    onA->SetSelectCharacter(catA.bodyB->GetHashId());
    onA->SetHp(onA->TotalHp());
  }
  ASSERT_TRUE(cluster.StepUntil([&] { return BotIn(b) && BotIn(b)->playerName() == "Rusty"; }));
  BotEntity* onB = BotIn(b);
  EXPECT_GT(onA->hp(), 0) << "spawned by its creation";
  EXPECT_TRUE(onA->networkView()->IsRoomObject());

  // The master's bot walks; the other member only mirrors it.
  EXPECT_TRUE(MovesIn(b, 1.f)) << "the walk reaches B";
  EXPECT_GT(onA->botBrain()->plannedPaths() + onA->botBrain()->fallbackPaths(), 0);
  EXPECT_EQ(onB->botBrain()->plannedPaths() + onB->botBrain()->fallbackPaths(), 0) << "B decides nothing";

  // A late joiner hears the name too.
  engine::World& c = Join("C", catC);
  ASSERT_TRUE(cluster.StepUntil([&] { return BotIn(c) && BotIn(c)->playerName() == "Rusty"; }));

  // The master leaves: B becomes master client and drives the bot from where it stands.
  GameCluster::Manager(a).LeaveRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(b).IsMasterClient(); }));
  ASSERT_EQ(BotIn(b), onB) << "the room object stays";
  EXPECT_TRUE(MovesIn(b, 1.f)) << "B walks it";
  EXPECT_GT(onB->botBrain()->plannedPaths() + onB->botBrain()->fallbackPaths(), 0) << "B decides now";
  EXPECT_TRUE(MovesIn(c, 1.f)) << "and C sees it walk";
  EXPECT_EQ(BotIn(c)->playerName(), "Rusty");
}

TEST_F(BotRoom, AMembersOwnCharacterUnderBotControlWalksAndAsksTheMasterToRespawnIt) {
  engine::World& b = Join("B", catB);
  chartest::RecordingCharacter* mine = nullptr;
  {
    engine::WorldScope inB(b);
    engine::GameObject* o =
        GameCluster::Net(b).Instantiate(WALKER_TEMPLATE, {0, 0, 0}, engine::Quat(1, 0, 0, 0));
    ASSERT_NE(o, nullptr);
    mine = o->GetComponent<chartest::RecordingCharacter>();
    mine->CmdInit(catB.headA->GetHashId(), catB.bodyB->GetHashId(), {}, {}, "");
    game::BotSettings settings;
    settings.characteristic = game::Characteristic::NoneAttack;
    settings.updateMovementDuration = 0.5f;
    mine->EnableBotControl(settings);
  }
  ASSERT_TRUE(cluster.StepUntil([&] { return mine->hp() > 0; })) << "spawned by the master client";
  chartest::RecordingCharacter* onA = nullptr;
  for (auto* c : a.FindObjectsOfType<chartest::RecordingCharacter>())
    if (c->networkView()->OwnerActor() == GameCluster::Client(b).LocalActorNumber()) onA = c;
  ASSERT_NE(onA, nullptr);
  const engine::Vec3 from = onA->transform().position();
  ASSERT_TRUE(cluster.StepUntil([&] { return glm::length(onA->transform().position() - from) > 1.f; }, 2000))
      << "B's loop walks it and A sees the walk";
  EXPECT_EQ(onA->botBrain(), nullptr) << "the master only mirrors it";

  // Killed on the master client: B's loop asks for a respawn, and the master brings it back.
  {
    engine::WorldScope inA(a);
    onA->SetIsInvincible(false);
    ASSERT_TRUE(onA->ReceiveDamage(nullptr, 100000));
  }
  ASSERT_TRUE(cluster.StepUntil([&] { return mine->hp() <= 0; }));
  ASSERT_TRUE(cluster.StepUntil([&] { return mine->hp() > 0 && onA->hp() > 0; }, 2000)) << "back";
  EXPECT_GE(onA->dieCount(), 1);
}

}  // namespace
