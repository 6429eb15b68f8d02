// The room-property layer between members: the queued send, reads on the master and elsewhere, writes
// of a member that later becomes master, player properties, and bot teams.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "network_cluster.h"

using namespace nettest;
using game::SimpleNetworkManager;

namespace {

// Two clients share one room for each test: A creates it and is its master, B joins as an ordinary
// member. The cluster must be declared first, since both worlds come from it and the manager
// references come from the worlds.
struct WaitingRoom : ::testing::Test {
  GameCluster cluster;
  engine::World& a = cluster.InLobby("A");
  engine::World& b = cluster.InLobby("B");
  SimpleNetworkManager& ma = GameCluster::Manager(a);
  SimpleNetworkManager& mb = GameCluster::Manager(b);

  void SetUp() override {
    ma.CreateWaitingRoom();
    ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(a).InRoom(); }));
    mb.JoinRoom(GameCluster::Client(a).CurrentRoom()->name);
    // Each client learns of the join by itself, so A's player count and B's own entry are awaited
    // separately before a test relies on either.
    ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(a).CurrentRoom()->PlayerCount() == 2; }));
    ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(b).InRoom(); }));
  }
  // The first argument says whose player is wanted, the second whose client looks it up: Member(b,
  // a) is B as A knows it. The result is dereferenced unchecked, so that client must already know
  // the player.
  const engine::NetworkPlayer& Member(engine::World& of, engine::World& in) {
    return *GameCluster::Client(in).FindPlayer(GameCluster::Client(of).LocalActorNumber());
  }
};

TEST_F(WaitingRoom, AValueWrittenThreeTimesIsSentOnceAfterTheLastWriteHasRested) {
  std::vector<std::pair<double, int32_t>> arrivals;  // the master's clock at arrival, the value
  // The handler listens on B but stamps arrivals with A's clock, which makes them comparable with
  // lastWrite.
  auto sub =
      SimpleNetworkManager::Shared(b).onCustomRoomPropertiesChanged.Subscribe([&](const roomnet::Table& t) {
        if (auto it = t.find("score"); it != t.end())
          arrivals.emplace_back(a.time().unscaledTime(), it->second.AsInt());
      });
  const double t0 = a.time().unscaledTime();
  // Steps until A's clock is the given offset past t0, then writes. The 1e-9 absorbs rounding in
  // the summed frame times, which could otherwise delay a write by a frame.
  auto writeAt = [&](double offset, int32_t value) {
    ASSERT_TRUE(cluster.StepUntil([&] { return a.time().unscaledTime() - t0 >= offset - 1e-9; }));
    ma.SetRoomProperty("score", value);
    EXPECT_EQ(ma.GetRoomProperty<int32_t>("score", -1), value) << "the master reads back what it wrote";
    EXPECT_EQ(mb.GetRoomProperty<int32_t>("score", -1), -1) << "others see the room's value";
  };
  // Each write falls within a second of the one before and restarts the wait: with writes at 0,
  // 0.5 and 0.9 the value may arrive no earlier than 1.9. A wait counted from the first write
  // would deliver near 1.0 and fail the check on lastWrite.
  writeAt(0.0, 1);
  writeAt(0.5, 2);
  writeAt(0.9, 3);
  const double lastWrite = a.time().unscaledTime();
  ASSERT_TRUE(cluster.StepUntil([&] { return !arrivals.empty(); }));
  // Keeps running after the first arrival so that a second, unwanted send would show up in the
  // count.
  cluster.Steps(150);
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0].second, 3);
  EXPECT_GE(arrivals[0].first, lastWrite + 1.0 - 1e-6);
  EXPECT_EQ(mb.GetRoomProperty<int32_t>("score", -1), 3);
}

TEST_F(WaitingRoom, AnImmediateValueLeavesInTheSameFrame) {
  ma.SetRoomProperty("clock", 12.5f, true);
  // No step has run since the write, so a cleared HasUpdate means the value did not stay queued.
  // The exact comparison below is sound because 12.5 has an exact float form.
  EXPECT_FALSE(ma.roomData.at("clock").HasUpdate);
  ASSERT_TRUE(cluster.StepUntil([&] { return mb.GetRoomProperty<float>("clock", 0) == 12.5f; }, 10));
}

TEST_F(WaitingRoom, AMembersOwnWritesWaitUntilItIsMaster) {
  mb.SetRoomProperty("note", "from B");
  cluster.Steps(80);
  EXPECT_EQ(ma.GetRoomProperty<std::string>("note", ""), "");
  // The write is kept in B's own roomData, still marked as unsent, while neither client can read
  // it as a room value.
  EXPECT_TRUE(mb.roomData.at("note").HasUpdate);
  EXPECT_EQ(mb.GetRoomProperty<std::string>("note", ""), "") << "read back only once master";

  ma.LeaveRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(b).IsMasterClient(); }));
  EXPECT_EQ(mb.GetRoomProperty<std::string>("note", ""), "from B");
  // Looks at the room's own properties, since GetRoomProperty on a master may answer from a value
  // not yet sent. B writes nothing new here: the old pending write goes out by itself.
  ASSERT_TRUE(cluster.StepUntil([&] {
    return roomnet::TableGet(GameCluster::Client(b).CurrentRoom()->properties, "note").AsString() == "from B";
  }));
}

TEST_F(WaitingRoom, ReadyStatesAndTeamsAreKnownAtOnceAndReachEveryMember) {
  // Joining made both NotReady.
  ASSERT_TRUE(cluster.StepUntil([&] { return ma.CountPlayerWithState(game::PlayerState::NotReady) == 2; }));
  // Toggles build on each other without a step between them: NotReady becomes Ready, then
  // NotReady, then Ready again. If a toggle read only what the service had confirmed, the later
  // ones would start from the wrong state.
  mb.TogglePlayerState();
  EXPECT_EQ(mb.CountPlayerWithState(game::PlayerState::Ready), 1) << "the writer sees its write at once";
  mb.TogglePlayerState();
  mb.TogglePlayerState();
  EXPECT_EQ(mb.CountPlayerWithState(game::PlayerState::Ready), 1);
  ASSERT_TRUE(cluster.StepUntil([&] { return ma.CountPlayerWithState(game::PlayerState::Ready) == 1; }));
  cluster.Steps(10);
  // The state is stored under "St" as a byte, with 1 for Ready; the default 9 keeps a missing
  // property from passing as a state.
  EXPECT_EQ(ma.GetRoomPlayerProperty<uint8_t>("St", Member(b, a), 9), 1);
  EXPECT_EQ(mb.CountPlayerWithState(game::PlayerState::Ready), 1);

  // The master sets teams; a member may not set another's.
  ma.SetTeam(Member(b, a), game::TEAM_B);
  ma.SetTeam(Member(a, a), game::TEAM_A);
  int countA = 0, countB = 0;
  // Counted before any step, so the master must include team writes it has only just made.
  ma.CountTeamPlayers(countA, countB);
  EXPECT_EQ(std::make_pair(countA, countB), std::make_pair(1, 1));
  ASSERT_TRUE(cluster.StepUntil([&] { return mb.GetTeam(Member(b, b)) == game::TEAM_B; }));
  // B first reads its own assumed value, then falls back to TEAM_A, which the master had set.
  mb.SetTeam(Member(a, b), game::TEAM_B);
  EXPECT_EQ(mb.GetTeam(Member(a, b)), game::TEAM_B) << "assumed until the service answers";
  ASSERT_TRUE(cluster.StepUntil([&] { return mb.GetTeam(Member(a, b)) == game::TEAM_A; }))
      << "a refused write is forgotten";
  // A member may change its own team, so this write does reach A.
  mb.LeaveTeam(Member(b, b));
  ASSERT_TRUE(cluster.StepUntil([&] { return ma.GetTeam(Member(b, a)) == game::TEAM_NONE; }));
}

TEST_F(WaitingRoom, BotTeamsTravelInBTAndDestroyedBotsNoLongerCount) {
  auto& net = GameCluster::Net(a);
  engine::GameObject* bot1 = net.InstantiateRoomObject(BOT_TEMPLATE, {}, engine::Quat(1, 0, 0, 0));
  engine::GameObject* bot2 = net.InstantiateRoomObject(BOT_TEMPLATE, {}, engine::Quat(1, 0, 0, 0));
  ASSERT_TRUE(bot1 && bot2);
  const int32_t id1 = bot1->GetComponent<engine::NetworkView>()->ViewId();
  const int32_t id2 = bot2->GetComponent<engine::NetworkView>()->ViewId();
  ma.SetBotTeam(id1, game::TEAM_A);
  ma.SetBotTeam(id2, game::TEAM_B);
  // Each bot adds its view id, a colon, its team number and a closing semicolon, so ids 7 and 8
  // would give "7:1;8:2;".
  EXPECT_EQ(ma.GetRoomProperty<std::string>("BT", ""),
            std::to_string(id1) + ":1;" + std::to_string(id2) + ":2;");
  // Both bots travel in one string, so once the second bot's team is readable on B the first one's
  // is too.
  ASSERT_TRUE(cluster.StepUntil([&] { return mb.GetBotTeam(id2) == game::TEAM_B; }));
  EXPECT_EQ(mb.GetBotTeam(id1), game::TEAM_A);
  EXPECT_EQ(mb.GetBotsTeams().size(), 2u);
  int countA = 0, countB = 0;
  mb.CountTeamPlayers(countA, countB);
  // Neither player has picked a team in this test, so the one on each side is a bot.
  EXPECT_EQ(std::make_pair(countA, countB), std::make_pair(1, 1));

  ASSERT_TRUE(net.Destroy(bot1));
  // The count drops a bot once its view is gone from B, although its entry stays in the string;
  // waiting for the view to vanish is therefore essential before counting again.
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Net(b).FindView(id1) == nullptr; }));
  mb.CountTeamPlayers(countA, countB);
  EXPECT_EQ(std::make_pair(countA, countB), std::make_pair(0, 1));
  EXPECT_EQ(mb.GetBotTeam(id1), game::TEAM_A) << "still named in BT";
}

TEST_F(WaitingRoom, StartingNeedsTheMasterInARoom) {
  // This client stops in the lobby and never joins the room. Calls that need a room must log and
  // return, while reads give an empty optional or the Waiting state.
  engine::World& outside = cluster.InLobby("Outside");
  engine::LogCapture log;
  GameCluster::Manager(outside).StartGame();
  EXPECT_TRUE(log.Contains("Player not joined room, cannot start game"));
  GameCluster::Manager(outside).SetPlayerState(game::PlayerState::Ready);
  EXPECT_TRUE(log.Contains("Cannot set player state because you are not in room"));
  GameCluster::Manager(outside).TogglePlayerState();
  EXPECT_TRUE(log.Contains("Cannot toggle player state because you are not in room"));
  EXPECT_FALSE(GameCluster::Manager(outside).TryGetRoomProperty<int32_t>("x", 0).has_value());
  EXPECT_EQ(GameCluster::Manager(outside).GetRoomState(), game::RoomState::Waiting);
}

}  // namespace
