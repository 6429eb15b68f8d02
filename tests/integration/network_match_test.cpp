// Matches between members on the real service: the rule keys in the lobby, the clock and score tables
// reaching every member, a master client leaving mid-match, bots making room for members, the team
// kill limit, a forged team change, and the end of a battle royale.
#include <gtest/gtest.h>

#include <memory>

#include "game/match/IBattleRoyaleCharacter.h"
#include "game/match/IBattleRoyaleZone.h"
#include "game/match/MatchTestKit.h"
#include "network_cluster.h"

using namespace nettest;
using matchtest::RecordingGameManager;

namespace {

// The zone controller's first state, as a test sets it.
class TestZone : public engine::Component, public game::IBattleRoyaleZone {
 public:
  // Starts as waiting; the battle royale test clears it to begin the drop.
  bool waiting = true;
  bool IsWaitingForPlayers() const override { return waiting; }
};

// A character's battle-royale extension: spawned at once, noting the ranks it is told.
class TestRoyaleExtension : public engine::Component, public game::IBattleRoyaleCharacter {
 public:
  // A list rather than a single value, so a rank sent twice would show.
  std::vector<int32_t> ranks;
  bool IsSpawned() const override { return true; }
  void SendRankResult(int32_t rank) override { ranks.push_back(rank); }
};

struct Member {
  engine::World* world = nullptr;
  chartest::Catalogue cat;
  matchtest::Rules rules;
};

// Plain rooms on a single server, without the name server or cut links. Each world gets a zone
// object, though only the battle royale test uses it.
struct MatchRoom : ::testing::Test {
  GameCluster cluster;
  // Held by pointer so that references from Client survive the vector growing when the next member
  // is added.
  std::vector<std::unique_ptr<Member>> members;

  MatchRoom() {
    cluster.addManager = [](engine::GameObject& o) { return o.AddComponent<RecordingGameManager>(); };
    cluster.buildMatch = [](engine::World& w) { w.CreateObject("Zone")->AddComponent<TestZone>(); };
  }

  Member& Client(const std::string& nickname) {
    members.push_back(std::make_unique<Member>());
    Member& m = *members.back();
    m.world = &cluster.AddClient(nickname);
    m.cat = matchtest::PrepareMatchWorld(*m.world, m.rules);
    GameCluster::Manager(*m.world).ConnectToMaster();
    EXPECT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(*m.world).InLobby(); })) << nickname;
    return m;
  }
  // The cast holds because the constructor makes each world's manager a RecordingGameManager; with
  // another type it would give null.
  static RecordingGameManager& M(Member& m) {
    return *dynamic_cast<RecordingGameManager*>(&GameCluster::Manager(*m.world));
  }
  static engine::NetworkService& Net(Member& m) { return GameCluster::Net(*m.world); }
  // Dereferences the local player unchecked; the tests call it after Host or Join has put the
  // member in a room.
  static const engine::NetworkPlayer& Local(Member& m) { return *Net(m).LocalPlayer(); }

  // The member creates a room of `rule` (started at once, or waiting) and reaches it.
  void Host(Member& m, game::BaseNetworkGameRule* rule, bool waiting = false) {
    // The rule is chosen before the room is created, since the room is made from it.
    M(m).SetGameRule(rule);
    if (waiting)
      M(m).CreateWaitingRoom();
    else
      M(m).CreateRoom();
    ASSERT_TRUE(cluster.StepUntil([&] { return Net(m).InRoom(); }));
    // A waiting room has no match running yet, so there is no character to wait for and being in
    // the room is enough.
    if (!waiting) {
      ASSERT_TRUE(cluster.StepUntil([&] { return Spawned(m); }));
    }
  }
  void Join(Member& m, Member& host, bool waiting = false) {
    // Joins by the room name the host itself holds, without waiting for the joiner's room list to
    // show it.
    M(m).JoinRoom(Net(host).CurrentRoom()->name);
    ASSERT_TRUE(cluster.StepUntil([&] { return Net(m).InRoom(); }));
    if (!waiting) {
      ASSERT_TRUE(cluster.StepUntil([&] { return Spawned(m); }));
    }
  }
  // The member's own character has been initialised and spawned by the master client.
  static bool Spawned(Member& m) {
    for (auto* c : m.world->FindObjectsOfType<chartest::RecordingCharacter>())
      if (c->networkView()->IsMine() && c->hp() > 0) return true;
    return false;
  }
  // Gives the copy of the owner's character that lives in the other member's world, or null when
  // there is none. Tests use it to act on the master's copy.
  static chartest::RecordingCharacter* CharacterOf(Member& in, Member& owner) {
    const int32_t actor = Net(owner).LocalActorNumber();
    for (auto* c : in.world->FindObjectsOfType<chartest::RecordingCharacter>())
      if (c->networkView()->OwnerActor() == actor) return c;
    return nullptr;
  }
};

TEST_F(MatchRoom, TheRuleKeysAreListedInTheLobby) {
  Member& a = Client("A");
  Member& c = Client("C");
  // Changed before hosting, so that the listing must carry these values and not the defaults.
  a.rules.dm->botCount = 3;
  a.rules.dm->matchTime = 120;
  Host(a, a.rules.dm, true);
  // An exact comparison: adding, dropping or reordering a key fails here.
  EXPECT_EQ(Net(a).CurrentRoom()->lobbyKeys,
            (std::vector<std::string>{"R", "RP", "Id", "P", "S", "MM", "St", "BT", "G", "Gbc", "Gmt", "Gmk",
                                      "Gms"}));
  // C never enters the room, so what it reads can only have come through the lobby list.
  ASSERT_TRUE(cluster.StepUntil([&] { return M(c).Rooms().size() == 1; }));
  const game::NetworkDiscoveryData& listed = M(c).Rooms().begin()->second;
  EXPECT_EQ(listed.gameRule, "TestDM");
  EXPECT_EQ(listed.botCount, 3);
  EXPECT_EQ(listed.matchTime, 120);
  EXPECT_EQ(listed.matchKill, 20);
  EXPECT_EQ(listed.matchScore, 0);
}

TEST_F(MatchRoom, AJoinerGetsTheClockAtOnceAndEveryMemberTheSameScoreTables) {
  Member& a = Client("A");
  Member& b = Client("B");
  Host(a, a.rules.dm);
  // Two seconds run off before B joins, which is what sets the master's clock apart from one
  // started at the join.
  cluster.Steps(100);
  Join(b, a);
  // Read right after Join without further steps, so the clock must already be there when the
  // character has spawned.
  EXPECT_GT(M(b).RemainsMatchTime(), 290.f);
  EXPECT_LT(M(b).RemainsMatchTime(), 299.f) << "the master's clock, not a fresh one";
  EXPECT_TRUE(M(b).ClientStarted());
  EXPECT_FALSE(M(b).MasterStarted());
  // Emptied so that the tables counted next were all heard after the join; waiting for two leaves
  // out a first one that may have been made while B was still arriving.
  M(b).tables.clear();
  ASSERT_TRUE(cluster.StepUntil([&] { return M(b).tables.size() >= 2; }));
  const auto& onB = M(b).tables.back();
  EXPECT_TRUE(onB.remote);
  ASSERT_EQ(onB.rows.size(), 4u) << "two players and two bots";
  // The master's own table of the same second.
  ASSERT_FALSE(M(a).tables.empty());
  // No step runs between the two reads, so both sides stand at the same moment.
  EXPECT_EQ(onB.rows, M(a).tables.back().rows);
  // Each member keeps the last table it heard; the master client hears its own.
  EXPECT_EQ(M(b).LastScores(), onB.rows);
  EXPECT_EQ(M(a).LastScores(), M(a).tables.back().rows);
  // Nobody has scored, so every row ties and the view ids must rise strictly from one row to the
  // next.
  for (size_t i = 1; i < onB.rows.size(); ++i)
    EXPECT_LT(onB.rows[i - 1].viewId, onB.rows[i].viewId) << "equal scores rank by view id";
}

TEST_F(MatchRoom, ANewMasterContinuesTheCountdownFromTheRoom) {
  Member& a = Client("A");
  Member& b = Client("B");
  Host(a, a.rules.dm);
  Join(b, a);
  cluster.Steps(150);
  // Read on B while it is still an ordinary member: its rule already follows the countdown, and
  // this is the value to carry on from.
  const float atSwitch = b.rules.dm->MatchTimeCountdown();
  ASSERT_LT(atSwitch, 299.f);
  M(a).LeaveRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).IsMasterClient(); }));
  EXPECT_TRUE(M(b).MasterStarted());
  EXPECT_EQ(matchtest::Bots(*b.world).size(), 2u) << "the room's bots stay with the room";
  // Three are B itself and the two bots; A's character went with A.
  EXPECT_EQ(M(b).Characters().size(), 3u) << "the new master lists every character of the scene";
  cluster.Steps(250);  // 5 s
  const float now = b.rules.dm->MatchTimeCountdown();
  // Five seconds with one to spare either way: from 297 the countdown must land between 291 and
  // 293. A restart would end above that range, a stalled clock too.
  EXPECT_LE(now, atSwitch - 4);
  EXPECT_GE(now, atSwitch - 6);
  EXPECT_GT(M(b).RemainsMatchTime(), 280.f);
}

TEST_F(MatchRoom, AMasterThatTakesOverAgainReadsTheRoomNotWhatItWroteBefore) {
  Member& a = Client("A");
  Member& b = Client("B");
  Host(a, a.rules.dm);
  Join(b, a);
  cluster.Steps(100);
  M(a).OnApplicationPause(true);  // hands the room to B
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).IsMasterClient() && M(b).MasterStarted(); }));
  // A is no longer master, so its rule holds the countdown as it stood at the handover.
  const float handedOver = a.rules.dm->MatchTimeCountdown();
  cluster.Steps(200);
  // Four seconds pass under B and at least three must show, which makes B's value clearly
  // different from A's old one.
  ASSERT_LE(b.rules.dm->MatchTimeCountdown(), handedOver - 3);
  M(b).LeaveRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(a).IsMasterClient() && M(a).MasterStarted(); }));
  // With a handover at 298, B runs down to about 294 and A must resume at 295 or less; taking up
  // its own old value would give 298.
  EXPECT_LE(a.rules.dm->MatchTimeCountdown(), handedOver - 3) << "B's countdown, not the one A sent before";
}

TEST_F(MatchRoom, BotsMakeRoomForMembersAndComeBackWhenTheyLeave) {
  Member& a = Client("A");
  Member& b = Client("B");
  // Three places are filled by A and two bots. When B joins, one bot has to go, leaving two
  // players and one bot.
  M(a).maxConnections = 3;
  Host(a, a.rules.dm);
  ASSERT_EQ(matchtest::Bots(*a.world).size(), 2u);
  Join(b, a);
  ASSERT_TRUE(cluster.StepUntil([&] { return matchtest::Bots(*b.world).size() == 1; }));
  EXPECT_EQ(matchtest::Bots(*a.world).size(), 1u);
  EXPECT_FALSE(matchtest::Bots(*b.world).front()->playerName().empty());
  EXPECT_EQ(matchtest::Bots(*b.world).front()->playerName(), matchtest::Bots(*a.world).front()->playerName())
      << "a late joiner learns the bot's name";
  M(b).LeaveRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return matchtest::Bots(*a.world).size() == 2; }));
  // Extra steps after the count is right again, to catch a bot too many being added late.
  cluster.Steps(20);
  EXPECT_EQ(matchtest::Bots(*a.world).size(), 2u) << "no more than the rule's bot count";
}

TEST_F(MatchRoom, TheTeamKillLimitEndsATeamMatch) {
  Member& a = Client("A");
  Member& b = Client("B");
  // One bot makes the teams predictable: A takes team A, the bot team B, and B then joins team A,
  // so both players' kills count for the same side.
  a.rules.tdm->botCount = 1;
  a.rules.tdm->matchKill = 3;
  Host(a, a.rules.tdm);
  Join(b, a);
  ASSERT_EQ(M(a).GetTeam(Local(a)), game::TEAM_A);
  ASSERT_TRUE(cluster.StepUntil([&] { return M(a).GetTeam(Local(b)) == game::TEAM_A; }))
      << "the bot went to team B first";
  ASSERT_EQ(matchtest::Bots(*a.world).front()->playerTeam(), game::TEAM_B);
  auto* aOnA = CharacterOf(a, a);
  auto* bOnA = CharacterOf(a, b);
  {
    // Makes A's world the current one for the direct calls below. The braces end the scope before
    // the cluster steps both worlds again.
    engine::WorldScope inA(*a.world);
    // Neither player reaches the limit of 3 alone; only the team's sum, 2 + 1, does.
    aOnA->SetKillCount(2);
    bOnA->SetKillCount(1);
  }
  EXPECT_EQ(a.rules.tdm->TeamKillA(), 3);
  ASSERT_TRUE(cluster.StepUntil([&] { return M(b).IsMatchEnded(); }));
  EXPECT_TRUE(M(a).IsMatchEnded());
  EXPECT_TRUE(b.rules.tdm->IsMatchEnded()) << "the end flag is the room's";
  EXPECT_EQ(b.rules.tdm->TeamKillA(), 3);
  // Checked on B, so the closing and hiding of the room has travelled through the server and is
  // not just the master's local state.
  EXPECT_FALSE(Net(b).CurrentRoom()->isOpen);
  EXPECT_FALSE(Net(b).CurrentRoom()->isVisible);
}

TEST_F(MatchRoom, AForgedTeamChangeIsIgnoredAndAMembersOwnIsHeard) {
  Member& a = Client("A");
  Member& b = Client("B");
  Host(a, a.rules.tdm, true);
  Join(b, a, true);
  // The starting point is A in team A and B in team B, so a wrongly accepted change of A would be
  // visible.
  ASSERT_TRUE(cluster.StepUntil([&] { return M(b).GetTeam(Local(b)) == game::TEAM_B; }));
  // B names A: the master must not move someone else.
  game::MasterRPC(M(b).networkView(), &game::BaseNetworkGameManager::RpcChangePlayerTeam, Local(a).userId);
  // There is nothing to wait for when a request is ignored, so a fixed number of steps gives it
  // time to arrive.
  cluster.Steps(20);
  EXPECT_EQ(M(a).GetTeam(Local(a)), game::TEAM_A);
  EXPECT_EQ(M(b).GetTeam(Local(a)), game::TEAM_A);
  // The same kind of change made for itself goes through, which shows the earlier one was refused
  // for naming another player.
  M(b).ChangePlayerTeam();
  ASSERT_TRUE(cluster.StepUntil([&] { return M(b).GetTeam(Local(b)) == game::TEAM_A; }));
  EXPECT_EQ(M(a).GetTeam(Local(b)), game::TEAM_A);
}

TEST_F(MatchRoom, ABattleRoyaleEndsWhenOneIsLeftAndTheSurvivorRanksFirst) {
  Member& a = Client("A");
  a.rules.br->fillBots = 1;
  Host(a, a.rules.br);
  // Held for the whole test, which is possible because there is only this one world.
  engine::WorldScope inA(*a.world);
  auto* zone = a.world->FindObjectOfType<TestZone>();
  ASSERT_NE(zone, nullptr);
  EXPECT_TRUE(matchtest::Bots(*a.world).empty()) << "battle-royale bots come with the drop";
  // The zone stops waiting first, then the bots are added, as in a real drop.
  zone->waiting = false;
  a.rules.br->AddBots();
  ASSERT_EQ(matchtest::Bots(*a.world).size(), 1u);
  auto* me = CharacterOf(a, a);
  auto* bot = matchtest::Bots(*a.world).front();
  // Both characters get the extension, which reports them as spawned; the player's copy is kept to
  // read its rank.
  auto* myRank = me->gameObject().AddComponent<TestRoyaleExtension>();
  bot->gameObject().AddComponent<TestRoyaleExtension>();
  // Two seconds with two alive must not end the match, so the later end can only come from the
  // kill.
  cluster.Steps(100);
  EXPECT_FALSE(a.rules.br->IsMatchEnded()) << "two are alive";
  EXPECT_TRUE(myRank->ranks.empty());
  // Far more damage than the bot has hp, so one hit leaves a single survivor.
  ASSERT_TRUE(bot->ReceiveDamage(me, 100000));
  ASSERT_TRUE(cluster.StepUntil([&] { return a.rules.br->IsMatchEnded(); }));
  // The whole list is compared: one rank, told once, and it is first place.
  EXPECT_EQ(myRank->ranks, (std::vector<int32_t>{1}));
  // The room closes through the server a little after the rule has ended, hence a second wait.
  ASSERT_TRUE(cluster.StepUntil([&] { return !Net(a).CurrentRoom()->isOpen; }));
  EXPECT_FALSE(Net(a).CurrentRoom()->isVisible);
  EXPECT_FALSE(me->CanRespawn({})) << "nobody comes back once the drop has started";
}

}  // namespace
