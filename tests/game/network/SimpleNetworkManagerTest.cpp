/*
 * Drives the network manager through offline play and through callbacks called by hand with
 * made-up data. The flow tests enter a room or choose offline play and then run frames with Step
 * before they check the outcome. The lobby and disconnect tests call OnRoomListUpdate,
 * OnDisconnected and the like directly, and listen on the events of the object that Shared(world)
 * returns. Public fields such as isMatchMaking are written by the tests to put the manager into a
 * given situation before the call they check.
 */
#include <gtest/gtest.h>

#include <set>

#include "OfflineManagerFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/network/OnlineObjectActivator.h"

using namespace nettest;
using game::NetworkDiscoveryData;
using game::SimpleNetworkManager;

namespace {

using ManagerTest = OfflineManager;

TEST_F(ManagerTest, OneInstanceWithViewNineHundredNinetyNineSurvivesSceneLoads) {
  EXPECT_EQ(SimpleNetworkManager::Singleton(), manager);
  ASSERT_NE(manager->networkView(), nullptr);
  EXPECT_EQ(manager->networkView()->ViewId(), SimpleNetworkManager::UNIQUE_VIEW_ID);
  EXPECT_EQ(manager->net().FindView(999), manager->networkView());
  world.LoadScene("Match");
  world.LoadScene("Menu");  // brings a second manager, which destroys itself
  Step();
  EXPECT_EQ(world.FindObjectsOfType<SimpleNetworkManager>().size(), 1u);
  EXPECT_EQ(world.Instance<SimpleNetworkManager>(), manager);
  // Looked up again after the second manager has gone: its destruction must not take id 999 away
  // from the surviving view.
  EXPECT_EQ(manager->net().FindView(999), manager->networkView());
}

TEST_F(ManagerTest, GeneratedRoomNamesAreDigitsZeroToEight) {
  std::set<char> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string name = manager->GenerateName();
    // Asserted before the characters are looked at, and it also pins the default length of 8 that
    // the seed test below relies on.
    ASSERT_EQ(name.size(), 8u);
    for (char c : name) {
      ASSERT_TRUE(c >= '0' && c <= '8') << name;
      seen.insert(c);
    }
  }
  // The upper bound of the draw is exclusive, so '9' does not occur and nine different digits
  // remain. 200 names of 8 digits make 1600 draws, enough that a missing digit means a changed
  // range and not bad luck.
  EXPECT_EQ(seen.size(), 9u);
  manager->alphaNumericNameLength = 3;
  EXPECT_EQ(manager->GenerateName().size(), 3u);
  // The length is still 3 at this point, so the empty name comes from the switch and not from the
  // length.
  manager->randomAlphaNumericName = false;
  EXPECT_EQ(manager->GenerateName(), "");
}

TEST_F(ManagerTest, TheSameSeedOnTheSameConnectionDrawsTheSameRoomName) {
  world.random().Seed(7);
  const std::string first = manager->GenerateName();
  world.random().Seed(7);
  EXPECT_EQ(manager->GenerateName(), first);
  // One draw a digit, as ever: what the seed repeats after the name is unchanged.
  engine::Random same(7);
  // Brings a second generator with the same seed to the same place: eight draws for an eight-digit
  // name. The ninth draw of both must then agree, and a range of a million makes a chance match
  // unlikely. An extra or missing draw in GenerateName would shift everything that is drawn after
  // it.
  for (int i = 0; i < manager->alphaNumericNameLength; ++i) same.Range(0, 9);
  EXPECT_EQ(world.random().Range(0, 1000000), same.Range(0, 1000000));
}

TEST_F(ManagerTest, RandomStartPointsComeFromTheLoadedMatchScene) {
  // Values that differ from the expected result, so the checks below prove that a failed call
  // resets both outputs and does not leave them as they were.
  engine::Vec3 p{9, 9, 9};
  engine::Quat q = engine::Euler(0, 45, 0);
  EXPECT_FALSE(manager->RandomStartPoint(p, q));
  EXPECT_EQ(p, engine::Vec3(0, 0, 0));
  EXPECT_EQ(q, engine::Quat(1, 0, 0, 0));

  EnterOfflineRoom();
  ASSERT_EQ(manager->StartPoints().size(), 3u);
  std::set<float> xs;
  // Sixty draws over three points: with an even choice, the chance of missing one of them is far
  // below one in a billion.
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(manager->RandomStartPoint(p, q));
    xs.insert(p.x);
  }
  EXPECT_EQ(xs, (std::set<float>{1, 2, 3}));
  // Start points of an unloaded scene are gone.
  world.LoadScene("Menu");
  Step();
  EXPECT_FALSE(manager->RandomStartPoint(p, q));
}

TEST_F(ManagerTest, OfflinePlaySpawnsTheCharacterThroughTheHandshake) {
  // The template is registered before the room is entered, since the spawn finds it by its name.
  // The builder adds a NetworkView, which the search below needs to find the hero.
  manager->net().RegisterTemplate("Hero", [](engine::World& w) {
    engine::GameObject* o = w.CreateObject("Hero");
    o->AddComponent<engine::NetworkView>();
    return o;
  });
  manager->characterTemplate = engine::TemplateRef<>("Hero");
  manager->isLog = true;
  // Capturing starts before the room is entered, because the scene and room lines are written on
  // the way in.
  engine::LogCapture log;
  EnterOfflineRoom();
  Steps(3);
  EXPECT_TRUE(manager->onlineSceneLoaded);
  std::vector<engine::NetworkView*> heroes;
  for (auto* v : world.FindObjectsOfType<engine::NetworkView>())
    if (v->TemplateName() == "Hero") heroes.push_back(v);
  // Exactly one: the handshake must not spawn a second character for the same player.
  ASSERT_EQ(heroes.size(), 1u);
  EXPECT_TRUE(heroes[0]->IsMine());
  // The start points of the match scene lie at x 1, 2 and 3, so a hero left at the origin would
  // fail.
  EXPECT_GE(heroes[0]->transform().position().x, 1.f);
  EXPECT_TRUE(log.Contains("OnSceneLoaded Match"));
  EXPECT_TRUE(log.Contains("OnCreatedRoom"));
  EXPECT_EQ(log.Count("OnSceneLoaded Match"), 1u);
}

TEST_F(ManagerTest, WithoutACharacterTemplateNothingSpawns) {
  EnterOfflineRoom();
  Steps(3);
  EXPECT_TRUE(manager->onlineSceneLoaded);
  // The manager has a view of its own, so the views cannot simply be counted. IsInstantiated tells
  // the spawned ones from those that belong to a scene.
  for (auto* v : world.FindObjectsOfType<engine::NetworkView>()) EXPECT_FALSE(v->IsInstantiated());
}

TEST_F(ManagerTest, TheOfflineSceneDoesNotCountAsTheMatchScene) {
  EnterOfflineRoom();
  Step();
  EXPECT_TRUE(manager->onlineSceneLoaded);
  // Cleared by hand, so that a wrong reaction to the Menu load would show as the flag turning true
  // again.
  manager->onlineSceneLoaded = false;
  world.LoadScene("Menu");
  Steps(3);
  EXPECT_TRUE(net().InRoom());
  EXPECT_FALSE(manager->onlineSceneLoaded) << "the offline scene, while in a room, starts no match";
}

TEST_F(ManagerTest, OneSceneForBothIsAMatchScene) {
  // Menu now serves as both scenes. The check for the online scene has to win, or a game with a
  // single scene would never start its match.
  manager->onlineScene.sceneName = "Menu";
  manager->PlayOffline();
  manager->CreateRoom();
  Steps(3);
  EXPECT_TRUE(net().InRoom());
  EXPECT_TRUE(manager->onlineSceneLoaded);
}

TEST_F(ManagerTest, DiagnosticLinesOnlyWithIsLog) {
  {
    // This capture lives in its own block and ends before isLog is turned on, so the two halves
    // cannot see each other's lines.
    engine::LogCapture log;
    EnterOfflineRoom();
    Steps(2);
    EXPECT_FALSE(log.Contains("OnCreatedRoom"));
    EXPECT_FALSE(log.Contains("OnSceneLoaded"));
  }
  manager->isLog = true;
  engine::LogCapture log;
  manager->StartMatchMaking();
  // Set by hand, so the three refusals below do not depend on how far the first StartMatchMaking
  // call got.
  manager->isMatchMaking = true;
  manager->StartMatchMaking();
  manager->CreateRoom();
  manager->CreateWaitingRoom();
  EXPECT_TRUE(log.Contains("Cannot start match making, match making started"));
  EXPECT_TRUE(log.Contains("Cannot create room, match making started"));
  EXPECT_TRUE(log.Contains("Cannot create waiting room, match making started"));
}

// The tests fill this by position as name, open, visible, removed and props, so the order of the
// fields matters.
struct ListedRoom {
  std::string name;
  bool open = true, visible = true, removed = false;
  engine::NetTable props;
};

engine::NetworkRoomInfo Room(const ListedRoom& r) {
  engine::NetworkRoomInfo info;
  info.name = r.name;
  info.isOpen = r.open;
  info.isVisible = r.visible;
  info.removed = r.removed;
  info.properties = r.props;
  info.playerCount = 2;
  info.maxPlayers = 8;
  return info;
}

// The short keys end up in the entry as the next test shows: "R" in roomName, "RP" in
// roomPassword, "Id" in playerId, "P" in playerName, "S" in sceneName and "St" in state. "MM" set
// to true gets the room rejected.
engine::NetTable Props(bool matchMaking, const std::string& title = "t") {
  return {{"R", engine::NetValue(title)},      {"RP", engine::NetValue("*")},
          {"Id", engine::NetValue("host-id")}, {"P", engine::NetValue("Host")},
          {"S", engine::NetValue("Arena")},    {"MM", engine::NetValue(matchMaking)},
          {"St", engine::NetValue(uint8_t{1})}};
}

TEST_F(ManagerTest, ARoomEntryIsFilledFromTheLobbyPropertiesAndMatchmakingRoomsAreRejected) {
  NetworkDiscoveryData d;
  d.gameRule = "left over";
  EXPECT_FALSE(manager->CanAddRoom(Room({"bare", true, true, false, {}}), d));
  EXPECT_TRUE(d.gameRule.empty()) << "the entry is cleared first";
  EXPECT_FALSE(manager->CanAddRoom(Room({"mm", true, true, false, Props(true)}), d));
  ASSERT_TRUE(manager->CanAddRoom(Room({"r1", true, true, false, Props(false, "Fun")}), d));
  EXPECT_EQ(d.name, "r1");
  EXPECT_EQ(d.roomName, "Fun");
  EXPECT_EQ(d.roomPassword, "*");
  EXPECT_TRUE(d.hasPassword());
  EXPECT_EQ(d.playerId, "host-id");
  EXPECT_EQ(d.playerName, "Host");
  EXPECT_EQ(d.sceneName, "Arena");
  EXPECT_EQ(d.state, 1);
  EXPECT_EQ(d.numPlayers, 2);
  EXPECT_EQ(d.maxPlayers, 8);
  // The whole table is kept beside the named fields, all seven keys of it.
  EXPECT_EQ(d.fullProperties.size(), 7u);
}

TEST_F(ManagerTest, TheRoomListKeepsJoinableRoomsOnly) {
  std::vector<std::vector<std::string>> lists;
  auto sub = SimpleNetworkManager::Shared(world).onReceivedRoomListUpdate.Subscribe(
      [&](const std::vector<NetworkDiscoveryData>& rooms) {
        std::vector<std::string> names;
        for (const auto& r : rooms) names.push_back(r.name + ":" + r.roomName);
        lists.push_back(names);
      });
  // Each call reports changes and not the full list. The first leaves a and b, as m is a
  // matchmaking room. The second rejects a, which keeps its old title A1, and drops b because it
  // is closed. The third removes a.
  manager->OnRoomListUpdate({Room({"a", true, true, false, Props(false, "A1")}),
                             Room({"b", true, true, false, Props(false)}),
                             Room({"m", true, true, false, Props(true)})});
  manager->OnRoomListUpdate(
      {Room({"a", true, true, false, Props(true, "A2")}), Room({"b", false, true, false, {}})});
  manager->OnRoomListUpdate({Room({"a", true, true, true, {}})});
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[0], (std::vector<std::string>{"a:A1", "b:t"}));
  EXPECT_EQ(lists[1], (std::vector<std::string>{"a:A1"}))
      << "a rejected open room keeps its entry; closed leaves";
  EXPECT_TRUE(lists[2].empty());
  // A room is added first, so the check after OnLeftLobby does not pass on a list that was empty
  // anyway.
  manager->OnRoomListUpdate({Room({"c", true, true, false, Props(false)})});
  manager->OnLeftLobby();
  EXPECT_TRUE(SimpleNetworkManager::Shared(world).rooms.empty());
}

TEST_F(ManagerTest, OwnDisconnectsAndConnectionErrorsRaiseDifferentEvents) {
  struct Case {
    engine::DisconnectCause cause;
    bool offline;
    int disconnected;
    int errors;
  };
  // No cause and the client's own disconnect count as plain disconnects, while timeouts and
  // exceptions count as errors. In offline play even a timeout is a plain disconnect. That row
  // comes last, so no online row runs after PlayOffline.
  const std::vector<Case> cases = {
      {engine::DisconnectCause::None, false, 1, 0},
      {engine::DisconnectCause::DisconnectByClientLogic, false, 1, 0},
      {engine::DisconnectCause::ClientTimeout, false, 0, 1},
      {engine::DisconnectCause::ServerTimeout, false, 0, 1},
      {engine::DisconnectCause::ExceptionOnConnect, false, 0, 1},
      {engine::DisconnectCause::ServerTimeout, true, 1, 0},
  };
  auto& shared = SimpleNetworkManager::Shared(world);
  for (const Case& c : cases) {
    int disconnected = 0, errors = 0, stopped = 0;
    // The handles are declared after the counters their callbacks write to, so they are destroyed
    // first at the end of each round.
    auto s1 = shared.onDisconnected.Subscribe([&] { ++disconnected; });
    auto s2 = shared.onConnectionError.Subscribe([&](engine::DisconnectCause) { ++errors; });
    auto s3 = shared.onMatchMakingStopped.Subscribe([&] { ++stopped; });
    if (c.offline) manager->PlayOffline();
    // Planted again for every cause, since the cleanup must happen whether a disconnect or an
    // error is announced.
    manager->isMatchMaking = true;
    manager->roomData["k"] = {};
    manager->OnDisconnected(c.cause);
    EXPECT_EQ(disconnected, c.disconnected) << engine::DisconnectCauseName(c.cause);
    EXPECT_EQ(errors, c.errors) << engine::DisconnectCauseName(c.cause);
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(manager->isMatchMaking);
    EXPECT_TRUE(manager->roomData.empty());
  }
  // Quitting: nothing changes.
  manager->isQuitting = true;
  // Raised again because the loop left it false; it has to stay true while quitting.
  manager->isMatchMaking = true;
  int heard = 0;
  auto s = shared.onDisconnected.Subscribe([&] { ++heard; });
  manager->OnDisconnected(engine::DisconnectCause::None);
  manager->OnLeftRoom();
  EXPECT_EQ(heard, 0);
  EXPECT_TRUE(manager->isMatchMaking);
}

TEST_F(ManagerTest, LeavingOfflinePlayEndsItAndReturnsToTheMenu) {
  EnterOfflineRoom();
  int disconnected = 0;
  auto sub = SimpleNetworkManager::Shared(world).onDisconnected.Subscribe([&] { ++disconnected; });
  manager->LeaveRoom();
  Steps(2);
  // One announcement, although the room and offline play both come to an end.
  EXPECT_EQ(disconnected, 1);
  EXPECT_EQ(world.activeScene(), "Menu");
  EXPECT_FALSE(manager->net().OfflineMode());
  EXPECT_FALSE(net().InRoom());
}

TEST_F(ManagerTest, ChoosingOfflinePlayAndLeavingBeforeAGameOnlyAnnouncesTheDisconnect) {
  manager->PlayOffline();
  int disconnected = 0;
  auto sub = SimpleNetworkManager::Shared(world).onDisconnected.Subscribe([&] { ++disconnected; });
  manager->Disconnect();
  Steps(2);
  EXPECT_EQ(disconnected, 1);
}

TEST_F(ManagerTest, ObjectsSwitchBetweenOnlineAndOfflinePlay) {
  engine::GameObject* online = world.CreateObject("OnlineOnly");
  engine::GameObject* offline = world.CreateObject("OfflineOnly");
  // The activator sits on a third object, so switching the two lists does not switch off the
  // activator itself.
  auto* activator = world.CreateObject("Activator")->AddComponent<game::OnlineObjectActivator>();
  activator->onlineObjects = {online};
  activator->offlineObjects = {offline};
  // Entering the room loads the match scene. Without these calls the three objects would go with
  // the old scene and the pointers below would dangle.
  world.DontDestroyOnLoad(online);
  world.DontDestroyOnLoad(offline);
  world.DontDestroyOnLoad(&activator->gameObject());
  Step();
  EXPECT_TRUE(online->activeSelf());
  EXPECT_FALSE(offline->activeSelf());
  EnterOfflineRoom();
  Step();
  EXPECT_FALSE(online->activeSelf());
  EXPECT_TRUE(offline->activeSelf());
}

}  // namespace
