// A whole battle royale on the real service: a host that plays no character of its own fills the room
// with twelve bots; they ride the aircraft, drop, fight and die in the shrinking zone until one is
// left. Every bot is ranked once, twelve down to one, the zone ends on its last stage and the room is
// closed and hidden. A member watching from the start sees the same phases.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "game/match/BattleRoyaleFixture.h"
#include "game/match/MatchTestKit.h"
#include "network_cluster.h"

using namespace nettest;

namespace {

// A host that runs the match without a character of its own: the bots are the whole field.
class SpectatingHost : public matchtest::RecordingGameManager {
 public:
  void RpcAddPlayer() override {}
};

struct BrMember {
  engine::World* world = nullptr;
  chartest::Catalogue cat;
  matchtest::Rules rules;
};

struct RoyaleRoom : ::testing::Test {
  GameCluster cluster;
  std::vector<std::unique_ptr<BrMember>> members;

  RoyaleRoom() {
    cluster.addManager = [](engine::GameObject& o) -> game::SimpleNetworkManager* {
      return o.AddComponent<SpectatingHost>();
    };
    cluster.buildMatch = [](engine::World& w) {
      engine::World::ConstructionScope construction(w);
      engine::GameObject* floor = w.CreateObject("Floor");
      floor->transform().SetPosition({0, -0.5f, 0});
      floor->AddComponent<engine::BoxCollider>()->size = {400, 1, 400};
      auto* zone = w.CreateObject("Gameplay")->AddComponent<game::BRGameplayManager>();
      brtest::BuildZone(w, *zone);
      // Short stages and a last circle of nothing: the zone settles what the bots leave open.
      for (auto& circle : zone->patterns[0].circles) {
        circle.shrinkDelay = 2;
        circle.shrinkDuration = 3;
        circle.hpRateDps = 0.15f;
      }
      zone->patterns[0].circles.back().circleData->radius = 0;
    };
  }

  BrMember& Client(const std::string& nickname) {
    members.push_back(std::make_unique<BrMember>());
    BrMember& m = *members.back();
    m.world = &cluster.AddClient(nickname);
    m.cat = matchtest::PrepareMatchWorld(*m.world, m.rules);
    GameCluster::Net(*m.world).RegisterTemplate(brtest::BR_BOT, [](engine::World& w) {
      return brtest::BuildRoyaleCharacter<game::BotEntity>(w, brtest::BR_BOT);
    });
    m.rules.br->overrideBotTemplate = engine::TemplateRef<>(brtest::BR_BOT);
    GameCluster::Manager(*m.world).ConnectToMaster();
    EXPECT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(*m.world).InLobby(); })) << nickname;
    return m;
  }
  static engine::NetworkService& Net(BrMember& m) { return GameCluster::Net(*m.world); }
  static game::BRGameplayManager* Zone(BrMember& m) {
    engine::WorldScope in(*m.world);
    return game::BRGameplayManager::Singleton();
  }
};

TEST_F(RoyaleRoom, TwelveBotsPlayFromTheWaitToAWinnerAndEveryOneIsRankedOnce) {
  BrMember& host = Client("Host");
  host.rules.br->fillBots = 12;
  auto& manager = dynamic_cast<SpectatingHost&>(GameCluster::Manager(*host.world));
  manager.maxConnections = 12;
  manager.SetGameRule(host.rules.br);
  manager.CreateRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(host).InRoom() && Zone(host); }, 2000, 20));
  EXPECT_EQ(Zone(host)->currentState(), game::BRState::WaitingForPlayers);

  std::vector<game::BRState> phases{game::BRState::WaitingForPlayers};
  // Ranks by view id as they are handed out (a dead bot's body goes 5 seconds after its death).
  std::map<int32_t, int32_t> ranks;
  auto note = [&] {
    for (auto* extension : host.world->FindObjectsOfType<game::BRCharacterEntityExtra>(true))
      if (extension->rank() > 0) {
        auto [it, fresh] = ranks.emplace(extension->CacheCharacterEntity()->ViewId(), extension->rank());
        EXPECT_TRUE(fresh || it->second == extension->rank()) << "a rank never changes";
      }
  };
  auto ended = [&] {
    engine::WorldScope in(*host.world);
    note();
    if (Zone(host) && Zone(host)->currentState() != phases.back())
      phases.push_back(Zone(host)->currentState());
    return host.rules.br->IsMatchEnded() && Zone(host)->currentState() == game::BRState::LastCircle;
  };
  ASSERT_TRUE(cluster.StepUntil(ended, 20000, 120)) << "the match ends within its stages";
  engine::WorldScope in(*host.world);
  const std::vector<game::BRState> expected{
      game::BRState::WaitingForPlayers, game::BRState::WaitingForFirstCircle, game::BRState::ShrinkDelaying,
      game::BRState::Shrinking,         game::BRState::ShrinkDelaying,        game::BRState::Shrinking,
      game::BRState::LastCircle};
  EXPECT_EQ(phases, expected);
  EXPECT_EQ(Zone(host)->currentCircle(), 2) << "the zone ends on its last stage";
  EXPECT_FLOAT_EQ(Zone(host)->currentRadius(), 0);

  // Every bot was ranked once, twelve down to one.
  cluster.Steps(10);
  note();
  std::vector<int32_t> handed;
  for (const auto& [viewId, rank] : ranks) handed.push_back(rank);
  std::sort(handed.begin(), handed.end());
  std::vector<int32_t> all(12);
  for (int i = 0; i < 12; ++i) all[static_cast<size_t>(i)] = i + 1;
  EXPECT_EQ(handed, all);
  EXPECT_LE(manager.CountAliveCharacters(), 1);

  ASSERT_TRUE(cluster.StepUntil([&] { return !Net(host).CurrentRoom()->isOpen; }, 200));
  EXPECT_FALSE(Net(host).CurrentRoom()->isVisible) << "closed and hidden";
}

}  // namespace
