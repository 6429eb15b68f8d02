/*
 * Follows a room property from the manager's queue into the service's copy of the room, using the
 * offline room. SetRoomProperty stores a value in roomData and marks it HasUpdate; stepping the
 * world sends it once a second has passed without another write, and the change event then fires.
 * The master can read its value before it is sent. The later tests build on this with bot teams,
 * packed into one string under "BT" and parsed back on updates, and with player states and lookups
 * by user id.
 */
#include <gtest/gtest.h>

#include "OfflineManagerFixture.h"
#include "engine/core/Log.h"

using namespace nettest;
using game::SimpleNetworkManager;

namespace {

using RoomProperties = OfflineManager;

// The first frame time at which the room (the service's copy) holds key, or -1.
double SentAt(OfflineManager& t, const std::string& key, double until) {
  // Steps before it looks, so the time returned is that of the frame in which the key appeared. If
  // the limit passes first, the -1 fails the caller's time check.
  while (t.world.time().unscaledTime() < until) {
    t.Step();
    if (t.net().CurrentRoom()->properties.count(key)) return t.world.time().unscaledTime();
  }
  return -1;
}

TEST_F(RoomProperties, AValueIsSentOnceAtTheFirstFrameAnIntervalAfterItsLastWrite) {
  EnterOfflineRoom();
  int updates = 0;
  // Counts just the updates that contain "score", since the manager writes properties of its own,
  // such as "St", and those raise the same event.
  auto sub = SimpleNetworkManager::Shared(world).onCustomRoomPropertiesChanged.Subscribe(
      [&](const engine::NetTable& t) { updates += static_cast<int>(t.count("score")); });
  const double t0 = world.time().unscaledTime();
  manager->SetRoomProperty("score", int32_t{1});
  while (world.time().unscaledTime() < t0 + 0.5 - 1e-9) Step();
  // The second write at 0.5 s and the third at 0.9 s each restart the one-second wait, so the
  // value leaves at 1.9 s and not at 1.0 s. The loops stop 1e-9 early so that rounding in the
  // summed frame times cannot add an extra frame.
  manager->SetRoomProperty("score", int32_t{2});
  while (world.time().unscaledTime() < t0 + 0.9 - 1e-9) Step();
  manager->SetRoomProperty("score", int32_t{3});
  const double lastWrite = world.time().unscaledTime();
  EXPECT_FALSE(net().CurrentRoom()->properties.count("score")) << "nothing sent before the wait";
  EXPECT_EQ(manager->GetRoomProperty<int32_t>("score", 0), 3) << "the master reads back its unsent value";

  const double sent = SentAt(*this, "score", t0 + 3);
  EXPECT_NEAR(sent, t0 + 1.9, 1e-6);
  EXPECT_GE(sent, lastWrite + 1.0 - 1e-6);
  // Two more seconds without a write must bring no second update.
  Steps(100);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(engine::TableGet(net().CurrentRoom()->properties, "score").AsInt(), 3);
  EXPECT_FALSE(manager->roomData.at("score").HasUpdate);
}

TEST_F(RoomProperties, AValueWrittenEveryFrameWaitsUntilTheWritesStop) {
  EnterOfflineRoom();
  const double t0 = world.time().unscaledTime();
  // Each write comes 0.02 s after the last, so the wait never runs out during the loop, though it
  // lasts two seconds.
  for (int i = 0; i < 100; ++i) {
    manager->SetRoomProperty("x", static_cast<float>(i));
    Step();
  }
  EXPECT_FALSE(net().CurrentRoom()->properties.count("x"));
  const double sent = SentAt(*this, "x", t0 + 5);
  // The last write precedes the 100th step, at 99 * 0.02 = 1.98 s, so the value is due at 2.98 s.
  EXPECT_NEAR(sent - t0, 100 * FRAME + 1.0 - FRAME, 1e-6);
  EXPECT_FLOAT_EQ(engine::TableGet(net().CurrentRoom()->properties, "x").AsFloat(), 99.f);
}

TEST_F(RoomProperties, SeveralDueValuesLeaveInOneUpdate) {
  EnterOfflineRoom();
  std::vector<engine::NetTable> updates;
  auto sub = SimpleNetworkManager::Shared(world).onCustomRoomPropertiesChanged.Subscribe(
      [&](const engine::NetTable& t) {
        if (t.count("a") || t.count("b") || t.count("c")) updates.push_back(t);
      });
  manager->SetRoomProperty("a", true);
  manager->SetRoomProperty("b", "text");
  manager->SetRoomProperty("c", engine::Vec3(1, 2, 3));
  // 60 frames are 1.2 s, just past the one-second wait that all three values began in the same
  // frame.
  Steps(60);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].size(), 3u);
  EXPECT_EQ(manager->GetRoomProperty<engine::Vec3>("c", {}), engine::Vec3(1, 2, 3));
}

TEST_F(RoomProperties, AnImmediateValueIsSentAtOnce) {
  EnterOfflineRoom();
  // The third argument skips the wait: the room is read right after the call, with no step in
  // between.
  manager->SetRoomProperty("now", uint8_t{7}, true);
  EXPECT_EQ(engine::TableGet(net().CurrentRoom()->properties, "now").AsByte(), 7);
  EXPECT_FALSE(manager->roomData.at("now").HasUpdate);
}

TEST_F(RoomProperties, OutsideARoomReadsFailAndWritesWait) {
  EXPECT_FALSE(manager->TryGetRoomProperty<int32_t>("score", 5).has_value());
  EXPECT_EQ(manager->GetRoomProperty<int32_t>("score", 5), 5);
  // Even the immediate flag cannot send without a room, so the value stays queued and marked.
  manager->SetRoomProperty("score", int32_t{1}, true);
  EXPECT_TRUE(manager->roomData.at("score").HasUpdate) << "not sent: there is no room";
  EXPECT_EQ(manager->GetRoomState(), game::RoomState::Waiting);
}

TEST_F(RoomProperties, OfflinePlayAlwaysReadsPlaying) {
  manager->PlayOffline();
  // Creates the room without the steps EnterOfflineRoom would take, because the first checks need
  // the moment before "St" is written.
  manager->CreateRoom();
  ASSERT_TRUE(net().InRoom());
  EXPECT_EQ(manager->GetRoomProperty<uint8_t>("St", 0), 0) << "nothing written yet";
  EXPECT_EQ(manager->GetRoomState(), game::RoomState::Playing);
  Step();
  // The fallback 9 differs from the expected 0, so a missing key cannot pass for the waiting
  // state.
  EXPECT_EQ(engine::TableGet(net().CurrentRoom()->properties, "St").AsByte(9), 0) << "created as waiting";
  EXPECT_EQ(manager->GetRoomState(), game::RoomState::Playing);
}

TEST_F(RoomProperties, AValueOfAnotherKindReadsAsTheDefaultWithAnError) {
  EnterOfflineRoom();
  manager->SetRoomProperty("n", int32_t{4});
  engine::LogCapture log;
  // The 4 would fit in a byte, yet the stored kind is int32_t, so it is not converted and the
  // caller's default of 9 comes back.
  EXPECT_EQ(manager->GetRoomProperty<uint8_t>("n", 9), 9);
  EXPECT_TRUE(log.Contains("room property \"n\" holds 4"));
}

TEST(BotsTeams, EncodeAndDecode) {
  EXPECT_EQ(SimpleNetworkManager::EncodeBotsTeams({{1003, 1}, {1004, 2}}), "1003:1;1004:2;");
  EXPECT_EQ(SimpleNetworkManager::EncodeBotsTeams({}), "");
  struct Case {
    std::string text;
    std::map<int32_t, uint8_t> teams;
  };
  // A bad entry is skipped without harming its neighbours: "1:2:3" has one colon too many, but
  // "5:1" after it still counts. For a repeated id the last team wins, 300 and -1 do not fit a
  // uint8_t team, and a negative id is accepted. The final semicolon may be absent.
  const std::vector<Case> cases = {
      {"1003:1;1004:2;", {{1003, 1}, {1004, 2}}},
      {"1003:1;1004:2", {{1003, 1}, {1004, 2}}},
      {"", {}},
      {"no colon at all", {}},
      {";;;", {}},
      {"1:2:3;5:1;", {{5, 1}}},
      {"7:1;7:2;", {{7, 2}}},
      {"x:1;8:y;9:300;10:-1;", {}},
      {"-4:2;", {{-4, 2}}},
  };
  for (const Case& c : cases) EXPECT_EQ(SimpleNetworkManager::DecodeBotsTeams(c.text), c.teams) << c.text;
}

TEST_F(RoomProperties, BotTeamsAreWrittenQueuedAndRebuiltFromTheRoom) {
  EnterOfflineRoom();
  manager->SetBotTeam(1003, game::TEAM_A);
  manager->SetBotTeam(1004, game::TEAM_B);
  EXPECT_EQ(manager->roomData.at("BT").Data.AsString(), "1003:1;1004:2;");
  EXPECT_TRUE(manager->roomData.at("BT").HasUpdate);
  // Emptying the table proves that the entries seen later come from the room's text. The queued
  // string was encoded by the second SetBotTeam and is not affected.
  manager->botsTeams.clear();
  Steps(60);
  EXPECT_EQ(manager->botsTeams, (std::map<int32_t, uint8_t>{{1003, 1}, {1004, 2}}))
      << "every room property update rebuilds the table from BT";
}

TEST_F(RoomProperties, OnlyBotsThatStillExistAreCounted) {
  EnterOfflineRoom();
  auto& net = manager->net();
  net.RegisterTemplate("Bot", [](engine::World& w) {
    engine::GameObject* o = w.CreateObject("Bot");
    o->AddComponent<engine::NetworkView>();
    return o;
  });
  engine::GameObject* botA = net.InstantiateRoomObject("Bot", {}, engine::Quat(1, 0, 0, 0));
  engine::GameObject* botB = net.InstantiateRoomObject("Bot", {}, engine::Quat(1, 0, 0, 0));
  const int32_t idA = botA->GetComponent<engine::NetworkView>()->ViewId();
  const int32_t idB = botB->GetComponent<engine::NetworkView>()->ViewId();
  manager->SetBotTeam(idA, game::TEAM_A);
  manager->SetBotTeam(idB, game::TEAM_B);
  manager->SetBotTeam(424242, game::TEAM_B);  // named in BT, never existed here
  manager->SetTeam(*net.LocalPlayer(), game::TEAM_A);
  // Starting at -1 shows that the call writes both results and does not add to what it is given.
  int a = -1, b = -1;
  manager->CountTeamPlayers(a, b);
  // Team A has the local player and botA, team B just botB; id 424242 has a team in the table but
  // no object, so it is left out.
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(2, 1));
  ASSERT_TRUE(net.Destroy(botA));
  Step();
  manager->CountTeamPlayers(a, b);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(1, 1));
  // Destroying a bot leaves its team entry in place; whether the bot exists is checked when
  // counting.
  EXPECT_EQ(manager->GetBotTeam(idA), game::TEAM_A);
}

TEST_F(RoomProperties, ReadyStatesToggleAndCount) {
  EnterOfflineRoom();
  const engine::NetworkPlayer& me = *net().LocalPlayer();
  EXPECT_FALSE(me.properties.count("St")) << "offline joins write no state";
  EXPECT_EQ(manager->CountPlayerWithState(game::PlayerState::NotReady), 1) << "missing reads as NotReady";
  manager->TogglePlayerState();
  EXPECT_EQ(manager->CountPlayerWithState(game::PlayerState::Ready), 1);
  manager->TogglePlayerState();
  EXPECT_EQ(manager->CountPlayerWithState(game::PlayerState::NotReady), 1);
  // 5 is neither NotReady nor Ready, so the toggle has no opposite to switch to.
  manager->SetRoomPlayerProperty("St", me, uint8_t{5});
  manager->TogglePlayerState();
  EXPECT_EQ(manager->GetRoomPlayerProperty<uint8_t>("St", me, 0), 5) << "an unknown state stays as it is";
  manager->SetPlayerState(game::PlayerState::Ready);
  // Two frames are enough here, far less than the one-second wait of a queued room property.
  Steps(2);
  EXPECT_EQ(manager->GetRoomPlayerProperty<uint8_t>("St", *net().LocalPlayer(), 0), 1);
  EXPECT_EQ(engine::TableGet(net().LocalPlayer()->properties, "St").AsByte(), 1);
}

TEST_F(RoomProperties, PlayersAreFoundByTheirPublishedUserId) {
  EnterOfflineRoom();
  const std::string id = net().LocalPlayer()->userId;
  // Compares pointers, so the lookup must return the service's own player entry and not a copy; an
  // unknown id gives null.
  EXPECT_EQ(manager->GetPlayerById(id), net().LocalPlayer());
  EXPECT_EQ(manager->GetPlayerById("someone else"), nullptr);
}

}  // namespace
