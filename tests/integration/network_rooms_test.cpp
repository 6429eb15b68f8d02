// Rooms through the room manager against the real service: creating and starting, joining by name and
// at random, matchmaking, the room list, and the spawn handshake on the match scene.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/network/NetworkViewExt.h"
#include "network_cluster.h"

using namespace nettest;
using game::SimpleNetworkManager;

namespace {

// Needs both: a member of a waiting room is in a room but still on the menu scene.
bool RoomInMatch(engine::World& w) {
  return w.activeScene() == MATCH_SCENE && GameCluster::Client(w).InRoom();
}

// How many spawned characters this World holds of each member.
std::map<int32_t, int> PlayersByOwner(engine::World& w) {
  // Maps actor number to character count, so comparing whole maps catches a missing owner, a
  // stranger and a double spawn: {1: 1, 2: 1} is right for two members, {1: 2, 2: 1} means actor 1
  // was spawned twice.
  std::map<int32_t, int> owners;
  for (engine::NetworkView* v : GameCluster::Players(w)) ++owners[v->OwnerActor()];
  return owners;
}

int32_t Actor(engine::World& w) {
  return GameCluster::Client(w).LocalActorNumber();
}

// Looks up the service's name for the room, not the title players see. The result points into the
// manager's own map, so use it before the next step or copy the entry; null while the room isn't
// listed.
const game::NetworkDiscoveryData* Listed(engine::World& w, const std::string& serviceName) {
  auto& rooms = SimpleNetworkManager::Shared(w).rooms;
  auto it = rooms.find(serviceName);
  return it == rooms.end() ? nullptr : &it->second;
}

// Follows one room from creation to a second member's entry, checking the lobby entry in between
// from B, who is not in the room yet.
TEST(NetworkRooms, ACreatedRoomStartsAtOnceAndOthersJoinItByName) {
  GameCluster cluster;
  engine::World& a = cluster.InLobby("A");
  engine::World& b = cluster.InLobby("B");
  int joinedA = 0;
  auto joined = SimpleNetworkManager::Shared(a).onJoinedRoom.Subscribe([&] { ++joinedA; });

  // Set before CreateRoom, which publishes it as the title. The service name is a separate,
  // generated one of eight characters.
  GameCluster::Manager(a).roomName = "Friday fight";
  GameCluster::Manager(a).CreateRoom();
  // Indexing the map for an actor without a character yields 0, so this keeps waiting until A's
  // own character is there.
  ASSERT_TRUE(cluster.StepUntil([&] { return RoomInMatch(a) && PlayersByOwner(a)[Actor(a)] == 1; }));
  EXPECT_EQ(joinedA, 1);
  const std::string serviceName = GameCluster::Client(a).CurrentRoom()->name;
  EXPECT_EQ(serviceName.size(), 8u);

  // The lobby shows it with the host and, once the queued state is sent, as playing.
  ASSERT_TRUE(
      cluster.StepUntil([&] { return Listed(b, serviceName) && Listed(b, serviceName)->state == 1; }));
  // A copy, because later steps may update or remove the listed entry while its name is still
  // needed for the join.
  const game::NetworkDiscoveryData entry = *Listed(b, serviceName);
  EXPECT_EQ(entry.roomName, "Friday fight");
  EXPECT_EQ(entry.roomPassword, "");
  EXPECT_EQ(entry.playerName, "A");
  EXPECT_EQ(entry.playerId, GameCluster::Client(a).UserId());
  EXPECT_EQ(entry.sceneName, MATCH_SCENE);
  EXPECT_EQ(entry.numPlayers, 1);
  EXPECT_EQ(entry.maxPlayers, 10);
  EXPECT_EQ(GameCluster::Manager(a).GetRoomState(), game::RoomState::Playing);

  // The entry's name is the service name, which is what JoinRoom takes; "Friday fight" is in
  // roomName.
  GameCluster::Manager(b).JoinRoom(entry.name);
  ASSERT_TRUE(cluster.StepUntil([&] { return RoomInMatch(b) && PlayersByOwner(b).size() == 2; }));
  ASSERT_TRUE(cluster.StepUntil([&] { return PlayersByOwner(a).size() == 2; }));
  EXPECT_EQ(PlayersByOwner(a), (std::map<int32_t, int>{{Actor(a), 1}, {Actor(b), 1}}));
  EXPECT_EQ(PlayersByOwner(b), PlayersByOwner(a));
}

// Two players who start their games with the same seed each get a room of their own: the name's
// digits take in the connection's own user id as well as the seeded draws.
TEST(NetworkRooms, TwoClientsStartedWithTheSameSeedCreateTwoRooms) {
  GameCluster cluster;
  engine::World& a = cluster.InLobby("A");
  engine::World& b = cluster.InLobby("B");
  // Seeded once both are in the lobby, right before creating, so whatever was drawn while
  // connecting doesn't matter and the two generators start level.
  a.random().Seed(3);
  b.random().Seed(3);
  std::vector<std::string> refusals;
  // Keeps the handles beyond the loop body, so both subscriptions last until the end of the test.
  std::vector<engine::Subscription> subs;
  for (engine::World* w : {&a, &b})
    subs.push_back(SimpleNetworkManager::Shared(*w).onRoomConnectError.Subscribe(
        [&](uint16_t, const std::string& message) { refusals.push_back(message); }));
  GameCluster::Manager(a).CreateRoom();
  GameCluster::Manager(b).CreateRoom();
  // A refused creation ends the wait too, so a clash of names is reported with the service's
  // message and not as a timeout.
  ASSERT_TRUE(cluster.StepUntil([&] { return (RoomInMatch(a) && RoomInMatch(b)) || !refusals.empty(); }));
  // gtest builds the message only when the check fails, so front() isn't called on an empty list.
  EXPECT_TRUE(refusals.empty()) << refusals.front();
  ASSERT_TRUE(RoomInMatch(a) && RoomInMatch(b));
  EXPECT_NE(GameCluster::Client(a).CurrentRoom()->name, GameCluster::Client(b).CurrentRoom()->name);
}

TEST(NetworkRooms, AMemberWhoseGameQuitsLeavesTheRoomAtOnce) {
  GameCluster cluster;
  engine::World& a = cluster.InLobby("A");
  engine::World& b = cluster.InLobby("B");
  GameCluster::Manager(a).CreateRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return RoomInMatch(a); }));
  GameCluster::Manager(b).JoinRoom(GameCluster::Client(a).CurrentRoom()->name);
  ASSERT_TRUE(cluster.StepUntil([&] { return RoomInMatch(b) && PlayersByOwner(a)[Actor(b)] == 1; }));
  // Read while B is still a member; the checks after the quit look for this number once B is gone.
  const int32_t actorB = Actor(b);
  int left = 0;
  auto leaving = SimpleNetworkManager::Shared(a).onPlayerDisconnected.Subscribe(
      [&](const engine::NetworkPlayer& p) { left += p.actorNumber == actorB; });

  b.Quit();
  // Not a drop, whose slot the room would keep for the rejoin grace: gone within moments, character and all.
  ASSERT_TRUE(cluster.StepUntil([&] { return left == 1 && PlayersByOwner(a).count(actorB) == 0; }, 200, 2));
  EXPECT_EQ(GameCluster::Client(a).CurrentRoom()->PlayerCount(), 1);
  EXPECT_FALSE(GameCluster::Net(b).IsConnected());
  // The server's log tells a goodbye from a timeout: a member that had just gone silent would be
  // logged as dropped.
  for (const std::string& line : cluster.serverLog)
    EXPECT_EQ(line.find("dropped"), std::string::npos) << line;
}

// Four clients, one role each: the seeker holds a matchmaking room, the host a waiting room, the
// joiner asks at random and the observer watches the list.
TEST(NetworkRooms, ARandomJoinNeverLandsInAMatchmakingRoomWhichTheListNeverShows) {
  GameCluster cluster;
  engine::World& seeker = cluster.InLobby("Seeker");
  engine::World& host = cluster.InLobby("Host");
  engine::World& joiner = cluster.InLobby("Joiner");
  engine::World& observer = cluster.InLobby("Observer");

  GameCluster::Manager(seeker).StartMatchMaking();
  // Being in the room isn't enough: the random join below has to run against a room that already
  // carries the matchmaking flag.
  ASSERT_TRUE(cluster.StepUntil([&] {
    return GameCluster::Client(seeker).InRoom() &&
           roomnet::TableGet(GameCluster::Client(seeker).CurrentRoom()->properties, "MM").AsBool();
  }));
  const std::string matchmakingRoom = GameCluster::Client(seeker).CurrentRoom()->name;

  // With only the matchmaking room around, a random join finds nothing.
  std::vector<uint16_t> errors;
  auto onError = SimpleNetworkManager::Shared(joiner).onRoomConnectError.Subscribe(
      [&](uint16_t code, const std::string&) { errors.push_back(code); });
  GameCluster::Manager(joiner).JoinRandomRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return !errors.empty(); }));
  // The seeker's room exists and has space, so this answer shows that it was passed over, not that
  // it was full.
  EXPECT_EQ(errors[0], static_cast<uint16_t>(roomnet::RoomError::NoMatchFound));

  GameCluster::Manager(host).CreateWaitingRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(host).InRoom(); }));
  const std::string waitingRoom = GameCluster::Client(host).CurrentRoom()->name;
  EXPECT_EQ(host.activeScene(), MENU_SCENE) << "a waiting room does not start";
  // Remembers across list updates whether the room was ever shown; looking at the list at the end
  // would miss an entry that came and went.
  bool listedMatchmaking = false;
  auto onList = SimpleNetworkManager::Shared(observer).onReceivedRoomListUpdate.Subscribe(
      [&](const std::vector<game::NetworkDiscoveryData>& rooms) {
        for (const auto& r : rooms) listedMatchmaking = listedMatchmaking || r.name == matchmakingRoom;
      });
  // Proves that list updates reach the observer, without which the absence of the matchmaking room
  // would mean nothing. It also means the waiting room is open to the joiner's second try.
  ASSERT_TRUE(cluster.StepUntil([&] { return Listed(observer, waitingRoom) != nullptr; }));

  GameCluster::Manager(joiner).JoinRandomRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(joiner).InRoom(); }));
  EXPECT_EQ(GameCluster::Client(joiner).CurrentRoom()->name, waitingRoom);
  // More frames for a late list update to reach the observer before the absence is checked.
  cluster.Steps(30);
  EXPECT_FALSE(listedMatchmaking);
  EXPECT_EQ(Listed(observer, matchmakingRoom), nullptr);
  EXPECT_EQ(GameCluster::Client(seeker).CurrentRoom()->PlayerCount(), 1);
}

TEST(NetworkRooms, MatchmakingStartsTheMomentTheSecondMemberEnters) {
  GameCluster cluster;
  engine::World& first = cluster.InLobby("First");
  engine::World& second = cluster.InLobby("Second");
  auto& m1 = GameCluster::Manager(first);
  int started = 0;
  auto onStarted = SimpleNetworkManager::Shared(first).onMatchMakingStarted.Subscribe([&] { ++started; });
  int joinedEvents = 0;
  auto onJoined = SimpleNetworkManager::Shared(first).onJoinedRoom.Subscribe([&] { ++joinedEvents; });

  const roomnet::Table filters{{"S", roomnet::Value(MATCH_SCENE)}};
  m1.StartMatchMaking(filters);
  // Checked before any step, so the event must come from within StartMatchMaking itself and not
  // from the service's answer.
  EXPECT_EQ(started, 1);
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(first).InRoom(); }));
  // Waits for the scene filter to appear among the room's properties, where the second player's
  // search with the same filter can match it.
  ASSERT_TRUE(cluster.StepUntil([&] {
    return roomnet::TableGet(GameCluster::Client(first).CurrentRoom()->properties, "S").AsString() ==
           MATCH_SCENE;
  }));
  EXPECT_TRUE(m1.isMatchMaking);
  EXPECT_EQ(joinedEvents, 0) << "matchmaking joins are not announced as joined rooms";
  {
    // The capture lives only in this block, so the warning must come from this StartGame call,
    // made with one member in the room.
    engine::LogCapture log;
    m1.StartGame();
    EXPECT_TRUE(log.Contains("Player is not enough to start game"));
  }
  m1.StartMatchMaking(filters);  // already running: nothing happens

  // The same filters as the first player's, so this search should end in that room and not open
  // another.
  GameCluster::Manager(second).StartMatchMaking(filters);
  // The frame in which the master sees the second member is the frame in which it loads the level.
  ASSERT_TRUE(
      cluster.StepUntil([&] { return GameCluster::Client(first).CurrentRoom()->PlayerCount() == 2; }));
  // No step between the wait and this check, so the level has to be set in the very frame that
  // shows two members.
  EXPECT_EQ(GameCluster::Client(first).CurrentRoom()->level, MATCH_SCENE);
  EXPECT_FALSE(m1.isMatchMaking);
  // Ten seconds is far below the 60 a lone player waits, so the start was caused by the second
  // member and not by the time limit.
  EXPECT_LT(first.time().unscaledTime() - m1.startMatchMakingTime, 10.0);
  ASSERT_TRUE(cluster.StepUntil([&] { return RoomInMatch(first) && RoomInMatch(second); }));
  EXPECT_FALSE(GameCluster::Manager(second).isMatchMaking);
  ASSERT_TRUE(cluster.StepUntil(
      [&] { return PlayersByOwner(first).size() == 2 && PlayersByOwner(second).size() == 2; }));
}

TEST(NetworkRooms, MatchmakingAloneStartsAfterTheLongestWait) {
  GameCluster cluster;
  engine::World& alone = cluster.InLobby("Alone");
  auto& m = GameCluster::Manager(alone);
  m.StartMatchMaking();
  // Read from the manager, on the World's own unscaled clock, the same one the wait is measured
  // against below.
  const double started = m.startMatchMakingTime;
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(alone).InRoom(); }));
  ASSERT_TRUE(
      cluster.StepUntil([&] { return !GameCluster::Client(alone).CurrentRoom()->level.empty(); }, 5000, 20));
  const double waited = alone.time().unscaledTime() - started;
  // The clock is a sum of frame times, so the 1e-6 absorbs rounding that could leave it just short
  // of 60.
  EXPECT_GE(waited, 60.0 - 1e-6);
  // Two frames of slack for noticing the limit and setting the level. If FRAME were 0.02, the wait
  // would have to end before 60.04.
  EXPECT_LT(waited, 60.0 + 2 * GameCluster::FRAME);
  ASSERT_TRUE(cluster.StepUntil([&] { return RoomInMatch(alone) && PlayersByOwner(alone).size() == 1; }));
  EXPECT_EQ(GameCluster::Client(alone).CurrentRoom()->PlayerCount(), 1);
}

// Covers both ways to a character: two members present when the master starts, and one who enters
// after the match has begun.
TEST(NetworkRooms, EveryMemberSpawnsThroughTheHandshakeALateJoinerToo) {
  GameCluster cluster;
  engine::World& a = cluster.InLobby("A");
  engine::World& b = cluster.InLobby("B");
  auto& ma = GameCluster::Manager(a);
  ma.CreateWaitingRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(a).InRoom(); }));
  const std::string name = GameCluster::Client(a).CurrentRoom()->name;
  GameCluster::Manager(b).JoinRoom(name);
  // Waits on the master's view of the member count, since it is the master that starts the game
  // next.
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(a).CurrentRoom()->PlayerCount() == 2; }));
  {
    engine::LogCapture log;
    // B is in the room but not its master, so its start is refused with a log line and the room
    // stays as it was.
    GameCluster::Manager(b).StartGame();
    EXPECT_TRUE(log.Contains("Player is not master client, cannot start game"));
  }
  ma.StartGame();
  ASSERT_TRUE(cluster.StepUntil([&] {
    return RoomInMatch(a) && RoomInMatch(b) && PlayersByOwner(a).size() == 2 && PlayersByOwner(b).size() == 2;
  }));
  EXPECT_TRUE(ma.onlineSceneLoaded);
  EXPECT_TRUE(GameCluster::Manager(b).onlineSceneLoaded);
  EXPECT_EQ(ma.StartPoints().size(), 3u);
  EXPECT_EQ(GameCluster::Manager(b).StartPoints().size(), 3u) << "members spawn at start points too";
  // Each character stands on a start point.
  for (engine::NetworkView* v : GameCluster::Players(a))
    EXPECT_FLOAT_EQ(glm::length(v->transform().position()), 10.f);

  // The late joiner has to end up with three characters, its own and the two that were spawned
  // before it came, and both earlier members have to see the third.
  engine::World& late = cluster.InLobby("Late");
  GameCluster::Manager(late).JoinRoom(name);
  ASSERT_TRUE(cluster.StepUntil([&] { return RoomInMatch(late) && PlayersByOwner(late).size() == 3; }));
  ASSERT_TRUE(
      cluster.StepUntil([&] { return PlayersByOwner(a).size() == 3 && PlayersByOwner(b).size() == 3; }));
  // A second spawn of someone would arrive after the first, so more frames pass before the counts
  // are compared.
  cluster.Steps(20);
  for (engine::World* w : {&a, &b, &late}) {
    EXPECT_EQ(PlayersByOwner(*w), (std::map<int32_t, int>{{Actor(a), 1}, {Actor(b), 1}, {Actor(late), 1}}));
  }
}

TEST(NetworkRooms, TheMasterSpawnsOnlyTheMemberThatAsksForItself) {
  GameCluster cluster;
  engine::World& a = cluster.InLobby("A");
  engine::World& b = cluster.InLobby("B");
  GameCluster::Manager(a).CreateRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return RoomInMatch(a) && PlayersByOwner(a).size() == 1; }));
  GameCluster::Manager(b).JoinRoom(GameCluster::Client(a).CurrentRoom()->name);
  ASSERT_TRUE(
      cluster.StepUntil([&] { return PlayersByOwner(a).size() == 2 && PlayersByOwner(b).size() == 2; }));

  // B asks the master to spawn A again, naming A's user id.
  engine::LogCapture log;
  auto& mb = GameCluster::Manager(b);
  // The request really comes from B but names A's user id. The master compares the named id with
  // the sender's own and refuses.
  game::MasterRPC(mb.networkView(), &SimpleNetworkManager::RpcPlayerSceneChanged,
                  GameCluster::Client(a).UserId());
  // The refusal in the log proves that the request reached the master; without this, unchanged
  // counts could just mean it was still on its way.
  ASSERT_TRUE(cluster.StepUntil([&] { return log.Contains("not its own user id"); }));
  cluster.Steps(20);
  // Had the request been granted, A's actor would count 2 here.
  EXPECT_EQ(PlayersByOwner(a), (std::map<int32_t, int>{{Actor(a), 1}, {Actor(b), 1}}));
}

TEST(NetworkRooms, AForgedServerRequestOnAnotherMembersCharacterIsIgnored) {
  GameCluster cluster;
  engine::World& a = cluster.InLobby("A");
  engine::World& b = cluster.InLobby("B");
  engine::World& c = cluster.InLobby("C");
  GameCluster::Manager(a).CreateRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return RoomInMatch(a); }));
  const std::string name = GameCluster::Client(a).CurrentRoom()->name;
  GameCluster::Manager(b).JoinRoom(name);
  GameCluster::Manager(c).JoinRoom(name);
  ASSERT_TRUE(cluster.StepUntil([&] {
    return PlayersByOwner(a).size() == 3 && PlayersByOwner(b).size() == 3 && PlayersByOwner(c).size() == 3;
  }));
  // The view of the given owner's character in the given World. An RPC has to be sent through the
  // sender's own copy, while the result is read from the master's.
  auto characterOf = [&](engine::World& w, int32_t owner) -> engine::NetworkView* {
    for (engine::NetworkView* v : GameCluster::Players(w))
      if (v->OwnerActor() == owner) return v;
    return nullptr;
  };
  engine::LogCapture log;
  // C asks the master to hurt B's character; B asks for its own.
  game::MasterRPC(characterOf(c, Actor(b)), &NetTestPawn::RpcServerHit, 99);
  // Different amounts, 99 and 5, tell the two requests apart in the list of hits.
  game::MasterRPC(characterOf(b, Actor(b)), &NetTestPawn::RpcServerHit, 5);
  // Hits are read from A's copy of B's pawn, because A created the room and is its master, where
  // these requests are handled.
  auto* onMaster = characterOf(a, Actor(b))->GetComponent<NetTestPawn>();
  ASSERT_TRUE(cluster.StepUntil([&] { return !onMaster->hits.empty(); }));
  // The requests come from two clients, so the 5 may arrive before the 99. These frames let the
  // slower one in before the list is compared.
  cluster.Steps(20);
  EXPECT_EQ(onMaster->hits, (std::vector<int32_t>{5}));
  // The log line names C's actor, which shows that its request did arrive and was turned away, not
  // lost.
  EXPECT_TRUE(log.Contains("RpcServerHit from actor " + std::to_string(Actor(c))));
}

}  // namespace
