/*
 * Checks what a room member keeps when its connection drops and it later rejoins. The Drop fixture
 * puts worlds A and B in one room on a local server, with A as its creator and master client. A
 * test silences B by losing all its packets, waits until B is reconnecting, checks or changes the
 * room meanwhile, then restores the link and waits for RejoinedRoom. Objects that still exist must
 * be the very same ones afterwards, while those destroyed during the absence must go.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "NetTestTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/network/ServiceClient.h"

using namespace nettest;

namespace {

// Both worlds register this builder under "NtPawn", so an object made by one member can be built
// by the other with the same view and call receiver.
engine::GameObject* BuildPawn(engine::World& w) {
  engine::GameObject* o = w.CreateObject("Pawn");
  o->AddComponent<engine::NetworkView>();
  o->AddComponent<NtReceiver>();
  return o;
}

roomnet::ServerConfig GraceConfig() {
  roomnet::ServerConfig c = NetCluster::TestConfig();
  // The server gives up on a silent member after 300 ms but holds its place for 20 seconds, so B
  // turns inactive quickly and can still return as the same actor.
  c.clientTimeoutMs = 300;
  c.rejoinGraceMs = 20000;
  return c;
}

// Two members on the current protocol, each hearing its events; B notices a silent server quickly.
struct Drop : ::testing::Test {
  // Must stay the first member: the initialisers of a and b call World(), which already uses the
  // cluster.
  NetCluster cluster{GraceConfig()};
  engine::World& a = World("A");
  engine::World& b = World("B");
  NtEvents* ea = nullptr;
  NtEvents* eb = nullptr;

  engine::World& World(const std::string& nick) {
    engine::World& w = cluster.AddWorld(nick);
    auto& client = NetCluster::Net(w).settings().client;
    client.pingIntervalMs = 50;
    // With a ping every 50 ms, 400 ms of silence spans about eight missed pings before the client
    // reports a timeout.
    client.timeoutMs = 400;
    client.connectTimeoutMs = 300;
    client.reconnect.firstDelayMs = 100;
    client.reconnect.maxDelayMs = 300;
    NetCluster::Net(w).RegisterTemplate("NtPawn", BuildPawn);
    return w;
  }
  void SetUp() override {
    // Listeners are added before connecting, so they hear the session from its first event. Each
    // stage is then waited for, because a room can only be created or joined once the client is
    // ready, and B needs A's room to exist.
    ea = a.CreateObject("Events")->AddComponent<NtEvents>();
    eb = b.CreateObject("Events")->AddComponent<NtEvents>();
    ASSERT_TRUE(Net(a).ConnectToMaster("127.0.0.1", cluster.port()));
    ASSERT_TRUE(cluster.StepUntil([&] { return Net(a).IsConnectedAndReady(); }));
    ASSERT_TRUE(Net(a).CreateRoom("r", {}));
    ASSERT_TRUE(cluster.StepUntil([&] { return Net(a).InRoom(); }));
    ASSERT_TRUE(Net(b).ConnectToMaster("127.0.0.1", cluster.port()));
    ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).IsConnectedAndReady(); }));
    ASSERT_TRUE(Net(b).JoinRoom("r"));
    ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).InRoom(); }));
    cluster.Steps(3);
  }
  static engine::NetworkService& Net(engine::World& w) { return NetCluster::Net(w); }
  void SetLink(engine::World& w, double dropRate) {
    roomnet::FaultConfig f;
    // A rate of 1.0 loses everything and 0 restores the link. Neither end is told, so both must
    // find out by timeout.
    f.dropRate = dropRate;
    engine::ServiceClient(Net(w)).SetFaults(f);
  }
};

TEST_F(Drop, ObjectsStayThroughAReconnectAndOnlyOwnOnesAreMineMeanwhile) {
  engine::GameObject* own = Net(b).Instantiate("NtPawn", {1, 0, 0}, {});
  engine::GameObject* crate = Net(a).InstantiateRoomObject("NtPawn", {2, 0, 0}, {});
  ASSERT_NE(own, nullptr);
  ASSERT_NE(crate, nullptr);
  const int32_t ownId = own->GetComponent<engine::NetworkView>()->ViewId();
  const int32_t crateId = crate->GetComponent<engine::NetworkView>()->ViewId();
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).FindView(crateId) && Net(a).FindView(ownId); }));
  // These references turn empty when their view is destroyed, which lets the test tell a kept
  // object from a rebuilt one with the same id.
  engine::Ref<engine::NetworkView> ownView(Net(b).FindView(ownId));
  engine::Ref<engine::NetworkView> crateView(Net(b).FindView(crateId));
  // Forgets the first JoinedRoom, which would otherwise trip the check for events that must not
  // occur during a reconnect.
  eb->events.clear();
  engine::LogCapture log;

  SetLink(b, 1.0);
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).IsReconnecting(); }));
  EXPECT_TRUE(eb->Has("Reconnecting ClientTimeout"));
  EXPECT_FALSE(Net(b).InRoom());
  EXPECT_TRUE(ownView->IsMine());
  EXPECT_EQ(ownView->ControllerActor(), Net(b).LocalActorNumber());
  EXPECT_FALSE(crateView->IsMine()) << "nobody here leads the room while away";
  EXPECT_EQ(crateView->ControllerActor(), 0);
  EXPECT_FALSE(Net(b).SendRpc(*ownView, &NtReceiver::RpcPing, engine::RpcTarget::Others, 0));
  EXPECT_FALSE(log.Contains("not sent")) << "a call while away is expected to go nowhere, not an error";
  EXPECT_TRUE(log.Contains("the connection dropped in room \"r\" (ClientTimeout): reconnecting"));
  // The link stays cut until the server has marked B inactive; only then does its return raise
  // PlayerActive on A.
  ASSERT_TRUE(cluster.StepUntil([&] { return ea->Has("PlayerInactive B"); }));

  SetLink(b, 0);
  ASSERT_TRUE(cluster.StepUntil([&] { return eb->Has("RejoinedRoom"); }));
  EXPECT_TRUE(log.Contains("rejoined room \"r\" as actor " + std::to_string(Net(b).LocalActorNumber())));
  EXPECT_TRUE(ownView && crateView) << "kept, not destroyed and made again";
  EXPECT_EQ(Net(b).FindView(ownId), ownView.Get());
  EXPECT_EQ(Net(b).FindView(crateId), crateView.Get());
  EXPECT_TRUE(ownView->IsMine());
  EXPECT_EQ(crateView->ControllerActor(), Net(a).LocalActorNumber());
  ASSERT_TRUE(cluster.StepUntil([&] { return ea->Has("PlayerActive B"); }));
  EXPECT_FALSE(ea->Has("PlayerLeft B"));
  for (const char* never : {"LeftRoom", "JoinedRoom", "Disconnected ClientTimeout"})
    EXPECT_FALSE(eb->Has(never)) << never;

  // Calls flow again.
  auto* receiver = Net(a).FindView(ownId)->GetComponent<NtReceiver>();
  // Counted as a baseline, so the check below concerns just the call sent after the rejoin.
  const int before = receiver->Count("Ping");
  ASSERT_TRUE(Net(b).SendRpc(*ownView, &NtReceiver::RpcPing, engine::RpcTarget::Others, 0));
  EXPECT_TRUE(cluster.StepUntil([&] { return receiver->Count("Ping") == before + 1; }));
}

TEST_F(Drop, ObjectsThatWentAwayWhileAwayAreDestroyedOnTheRejoin) {
  engine::GameObject* crate = Net(a).InstantiateRoomObject("NtPawn", {2, 0, 0}, {});
  ASSERT_NE(crate, nullptr);
  const int32_t crateId = crate->GetComponent<engine::NetworkView>()->ViewId();
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).FindView(crateId) != nullptr; }));
  const engine::Ref<engine::NetworkView> oldCrate(Net(b).FindView(crateId));
  SetLink(b, 1.0);
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).IsReconnecting(); }));
  // Both changes happen while B hears nothing, so B can learn of them only from the room state it
  // gets on rejoining.
  ASSERT_TRUE(Net(a).Destroy(crate));
  engine::GameObject* fresh = Net(a).InstantiateRoomObject("NtPawn", {3, 0, 0}, {});
  ASSERT_NE(fresh, nullptr);
  const int32_t freshId = fresh->GetComponent<engine::NetworkView>()->ViewId();
  cluster.Steps(3);
  EXPECT_NE(Net(b).FindView(crateId), nullptr) << "nothing changes here while away";
  SetLink(b, 0);
  ASSERT_TRUE(cluster.StepUntil([&] { return eb->Has("RejoinedRoom"); }));
  cluster.Steps(1);
  // The new object may well have the freed view id: it is still a new object, not the old one kept.
  EXPECT_FALSE(oldCrate);
  // If the id was reused, looking it up rightly finds the new crate, so the lookup must fail only
  // when the ids differ.
  if (freshId != crateId) {
    EXPECT_EQ(Net(b).FindView(crateId), nullptr);
  }
  ASSERT_NE(Net(b).FindView(freshId), nullptr);
  // The old crate stood at x = 2 and the new one at x = 3, so the position shows which of them was
  // built.
  EXPECT_EQ(Net(b).FindView(freshId)->gameObject().transform().position(), engine::Vec3(3, 0, 0));
}

}  // namespace
