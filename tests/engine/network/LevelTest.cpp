/*
 * Checks that a level loaded by the master client is loaded by the whole room, and that network
 * messages wait until the new scene stands. Both fixture worlds begin in the lobby scene, so a
 * change of active scene shows that a load took place. The arena's board carries a fixed view id,
 * which lets tests address it on any member without spawning it. Other tests cover late joiners, a
 * member that has opted out, a level some member does not know, and a load requested while the
 * room is being created.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "NetTestTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/network/NetworkCallbacks.h"
#include "engine/network/ServiceClient.h"

using namespace nettest;
using engine::RpcTarget;

namespace {

constexpr int32_t ARENA_VIEW = 12;

// "Lobby" has nothing networked; "Arena" has a scene view that exists only once it is loaded.
void RegisterScenes(engine::World& w) {
  w.RegisterScene("Lobby", [](engine::World& world, std::string&) {
    world.CreateObject("LobbyFloor");
    return true;
  });
  w.RegisterScene("Arena", [](engine::World& world, std::string&) {
    engine::GameObject* o = world.CreateObject("ArenaBoard");
    // Every world that builds this scene gives its board the same id, so a call addressed to 12
    // finds its counterpart on each member with no spawn message.
    o->AddComponent<engine::NetworkView>()->viewId = ARENA_VIEW;
    o->AddComponent<NtReceiver>();
    return true;
  });
  w.LoadScene("Lobby");
}

// Gives null until the arena has been built, so the waits below can also use it to test whether
// the scene is there.
NtReceiver* Board(engine::World& w) {
  auto* view = NetCluster::Net(w).FindView(ARENA_VIEW);
  return view ? view->GetComponent<NtReceiver>() : nullptr;
}

struct RoomLevels : ::testing::Test {
  NetCluster cluster;
  engine::World& a = cluster.Creator("A", "levels");
  engine::World& b = cluster.Joiner("B", "levels");
  void SetUp() override {
    RegisterScenes(a);
    RegisterScenes(b);
  }
};

TEST_F(RoomLevels, EveryMemberLoadsTheMastersLevel) {
  auto& netA = NetCluster::Net(a);
  auto& netB = NetCluster::Net(b);
  EXPECT_FALSE(netB.LoadLevel("Arena")) << "only the master client loads levels for the room";
  ASSERT_TRUE(netA.LoadLevel("Arena"));
  // No frame has been stepped since the call, so the progress must drop to 0 inside LoadLevel
  // itself.
  EXPECT_EQ(netA.LevelLoadingProgress(), 0.f) << "loading from the moment it is asked for";
  ASSERT_TRUE(cluster.StepUntil([&] { return a.activeScene() == "Arena" && b.activeScene() == "Arena"; }));
  EXPECT_EQ(netA.LevelLoadingProgress(), 1.f);
  EXPECT_EQ(netB.LevelLoadingProgress(), 1.f);
  // The queue is held during a load, so both members must be seen to have released it again.
  EXPECT_TRUE(netA.IsMessageQueueRunning());
  EXPECT_TRUE(netB.IsMessageQueueRunning());
  ASSERT_NE(Board(a), nullptr);
  ASSERT_NE(Board(b), nullptr);
}

TEST_F(RoomLevels, HeldMessagesAreReleasedOnlyAfterTheSceneIsBuilt) {
  auto& netA = NetCluster::Net(a);
  // B gets the level change and a call for a view of the new scene in one packet: without holding,
  // the call would be dispatched before the scene exists and dropped.
  ASSERT_TRUE(netA.LoadLevel("Arena"));
  ASSERT_TRUE(netA.SendRpc(ARENA_VIEW, "RpcPing", RpcTarget::Others, {}));
  // Stepped by hand instead of through the cluster: A sends both messages in one frame, the server
  // passes them on, and B then receives them together. A normal round could spread them over
  // several frames and miss the case.
  a.Step(NetCluster::FRAME);
  cluster.server().Service(0);
  engine::LogCapture log;
  b.Step(NetCluster::FRAME);
  ASSERT_TRUE(cluster.StepUntil([&] { return Board(b) && Board(b)->Count("Ping") == 1; }));
  // The ping could arrive through some later path, so the log must also show that no call was
  // thrown away on the way.
  EXPECT_FALSE(log.Contains("dropped")) << ::testing::PrintToString(log.Texts());
}

TEST_F(RoomLevels, ALateJoinerLoadsTheRoomsLevelAndThenItsObjects) {
  auto& netA = NetCluster::Net(a);
  ASSERT_TRUE(netA.LoadLevel("Arena"));
  // Waits for A as well as B, because an object spawned while A was still loading could be swept
  // away with the old scene.
  ASSERT_TRUE(
      cluster.StepUntil([&] { return b.activeScene() == "Arena" && netA.LevelLoadingProgress() == 1.f; }));
  for (engine::World* w : {&a, &b}) {
    NetCluster::Net(*w).RegisterTemplate("NtThing", [](engine::World& world) {
      engine::GameObject* o = world.CreateObject("Thing");
      o->AddComponent<engine::NetworkView>();
      return o;
    });
  }
  engine::GameObject* thing = netA.Instantiate("NtThing", {}, engine::Quat(1, 0, 0, 0));
  ASSERT_NE(thing, nullptr);
  const int32_t id = thing->GetComponent<engine::NetworkView>()->ViewId();
  cluster.Steps(5);

  engine::World& late = cluster.Connected("Late");
  // The scenes must be known before joining, since entering the room is what starts the load of
  // its current level.
  RegisterScenes(late);
  auto& netLate = NetCluster::Net(late);
  netLate.RegisterTemplate("NtThing", [](engine::World& w) { return w.CreateObject("Thing"); });
  ASSERT_TRUE(engine::ServiceClient(netLate).JoinRoom("levels"));
  ASSERT_TRUE(cluster.StepUntil([&] { return netLate.FindView(id) != nullptr; }));
  // The object has been found by now, so an active arena shows that the level came first.
  EXPECT_EQ(late.activeScene(), "Arena");
  // Built in the new scene, so the load did not sweep it away.
  cluster.Steps(3);
  EXPECT_NE(netLate.FindView(id), nullptr);
}

TEST_F(RoomLevels, WithoutSceneSyncTheLevelIsNotLoaded) {
  NetCluster::Net(b).automaticallySyncScene = false;
  ASSERT_TRUE(NetCluster::Net(a).LoadLevel("Arena"));
  // Waits until B has learnt the room's level. Otherwise the lobby check could pass simply because
  // the news had not arrived.
  ASSERT_TRUE(cluster.StepUntil(
      [&] { return engine::ServiceClient(NetCluster::Net(b)).CurrentRoom()->level == "Arena"; }));
  cluster.Steps(5);
  EXPECT_EQ(b.activeScene(), "Lobby");
  EXPECT_TRUE(NetCluster::Net(b).IsMessageQueueRunning());
}

TEST_F(RoomLevels, AnUnknownLevelDoesNotHoldMessagesForever) {
  b.RegisterScene("Elsewhere", [](engine::World&, std::string&) { return true; });
  a.RegisterScene("Elsewhere", [](engine::World&, std::string&) { return true; });
  engine::World& c = cluster.Joiner("C", "levels");  // knows neither scene
  engine::LogCapture log;
  ASSERT_TRUE(NetCluster::Net(a).LoadLevel("Elsewhere"));
  // A and B both have this scene, so the message can come only from C.
  ASSERT_TRUE(cluster.StepUntil([&] { return log.Contains("not in the build"); }));
  cluster.Steps(3);
  // C never finishes a load, so the hold has to end on failure as well as on success.
  EXPECT_TRUE(NetCluster::Net(c).IsMessageQueueRunning());
}

// Loads the level the moment its room exists, as a room started at creation does.
class NtLoadOnCreate : public engine::NetworkCallbacks {
 public:
  void OnCreatedRoom() override { engine::NetworkService::Get(world()).LoadLevel("Arena"); }
};

TEST(NetworkLevels, ALevelLoadedWhenTheRoomIsCreatedIsBuiltOnce) {
  NetCluster cluster;
  engine::World& a = cluster.Connected("A");
  // Counts real builds of the scene. The level is requested from inside the creation callback,
  // while the client is still entering the room, and that overlap must not lead to a second build.
  int builds = 0;
  a.RegisterScene("Arena", [&builds](engine::World& world, std::string&) {
    ++builds;
    engine::GameObject* o = world.CreateObject("ArenaBoard");
    o->AddComponent<engine::NetworkView>()->viewId = ARENA_VIEW;
    o->AddComponent<NtReceiver>();
    return true;
  });
  engine::GameObject* keeper = a.CreateObject("Loader");
  keeper->AddComponent<NtLoadOnCreate>();
  // The loader sits in the scene being replaced, so without this the load started by its own
  // callback would destroy it.
  a.DontDestroyOnLoad(keeper);
  auto& net = NetCluster::Net(a);
  ASSERT_TRUE(engine::ServiceClient(net).CreateRoom("soon", {}));
  ASSERT_TRUE(cluster.StepUntil([&] { return builds > 0 && net.IsMessageQueueRunning(); }));
  // Extra frames give an unwanted second build time to show up in the counter.
  cluster.Steps(10);
  EXPECT_EQ(builds, 1);
  // Reaching the board through its view shows that the single build also registered it with the
  // service.
  ASSERT_TRUE(net.SendRpc(*net.FindView(ARENA_VIEW), &NtReceiver::RpcPing, RpcTarget::All, 0));
  ASSERT_TRUE(cluster.StepUntil([&] { return Board(a)->Count("Ping") == 1; }));
  // The next load of the same level is a real one.
  ASSERT_TRUE(net.LoadLevel("Arena"));
  ASSERT_TRUE(cluster.StepUntil([&] { return builds == 2; }));
  cluster.Steps(5);
  EXPECT_EQ(builds, 2);
}

}  // namespace
