/*
 * Tests remote calls from the sender's SendRpc to the handler that runs on a receiving component.
 * OfflineRoom uses one World without sockets to check how arguments are bound: kinds, order,
 * mismatches, unregistered handlers and custom types. ThreeMembers connects a master and two other
 * members to a real server to check who receives a call and who may trigger a server handler. In
 * both, a call is sent, the worlds are stepped, and the NtReceiver on the addressed view shows
 * what arrived. Some failures are refused at the sender with a false result, others are dropped on
 * arrival with a log line.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "NetTestSupport.h"
#include "NetTestTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/network/ServiceClient.h"

using namespace nettest;
using engine::NetArray;
using engine::NetValue;
using engine::RpcTarget;

namespace {

// Each world gives its own scene receiver this id, so a call on view 5 finds a counterpart on each
// member without anything being instantiated.
constexpr int32_t SCENE_VIEW = 5;

// A scene object with a fixed view id and a receiver, as a scene would author it.
NtReceiver* AddSceneReceiver(engine::World& w, int32_t viewId = SCENE_VIEW) {
  // Creation, id and receiver all fall inside the scope, so the view has its fixed id before
  // construction of the object ends.
  engine::World::ConstructionScope scope(w);
  engine::GameObject* o = w.CreateObject("Receiver");
  o->AddComponent<engine::NetworkView>()->viewId = viewId;
  return o->AddComponent<NtReceiver>();
}

engine::GameObject* BuildCallPawn(engine::World& w) {
  engine::GameObject* o = w.CreateObject("Pawn");
  o->AddComponent<engine::NetworkView>();
  o->AddComponent<NtReceiver>();
  return o;
}

// One World in the service's offline room: the binding without sockets.
struct OfflineRoom : ::testing::Test {
  // Declared before net, whose initialiser needs the World to be built already.
  engine::World world;
  engine::NetworkService& net = engine::NetworkService::Get(world);
  NtReceiver* receiver = nullptr;
  engine::NetworkView* view = nullptr;

  void SetUp() override {
    ASSERT_TRUE(net.SetOfflineMode(true));
    ASSERT_TRUE(engine::ServiceClient(net).JoinRandomRoom());
    world.Step(0.02);
    ASSERT_TRUE(engine::ServiceClient(net).InRoom());
    receiver = AddSceneReceiver(world);
    view = receiver->GetComponent<engine::NetworkView>();
  }
};

TEST_F(OfflineRoom, EveryParameterKindArrivesInItsOwnKind) {
  // An int 4 and a byte 4 sit side by side: the same number in two kinds, each of which must
  // arrive as it was sent.
  const NetArray mixed{NetValue(int32_t{4}), NetValue("four"), NetValue(uint8_t{4})};
  // The 0 after the target is the actor, used with RpcTarget::Player; the handler's seven
  // arguments start at 7.
  ASSERT_TRUE(net.SendRpc(*view, &NtReceiver::RpcValues, RpcTarget::All, 0, 7, true, 2.5f, "hi",
                          std::vector<int32_t>{1, 2, 3}, engine::Vec3(1, 2, 3), mixed));
  world.Step(0.02);
  ASSERT_EQ(receiver->Count("Values"), 1);
  EXPECT_EQ(receiver->lastInt, 7);
  EXPECT_TRUE(receiver->lastBool);
  EXPECT_FLOAT_EQ(receiver->lastFloat, 2.5f);
  EXPECT_EQ(receiver->lastText, "hi");
  EXPECT_EQ(receiver->lastInts, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(receiver->lastVector, engine::Vec3(1, 2, 3));
  EXPECT_EQ(receiver->lastMixed, mixed);
  EXPECT_EQ(receiver->calls[0].sender, engine::ServiceClient(net).LocalActorNumber());
  EXPECT_EQ(net.CurrentCall(), nullptr) << "the call info is only set while a handler runs";
}

TEST_F(OfflineRoom, TenParametersArriveInOrder) {
  // Ten different values, so a swapped, lost or repeated argument changes the resulting list.
  ASSERT_TRUE(net.SendRpc(*view, &NtReceiver::RpcTen, RpcTarget::All, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
  world.Step(0.02);
  EXPECT_EQ(receiver->lastInts, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(OfflineRoom, CallsThatDoNotMatchAHandlerAreDroppedWithTheReason) {
  struct Case {
    std::string method;
    int32_t viewId;
    NetArray args;
    std::string logged;
  };
  // The checks run from view and name to argument count and then to kinds. An int 3 for RpcByte is
  // refused although it would fit in a byte, since kinds are not converted; two bytes fail on the
  // count although the first one matches.
  const std::vector<Case> cases = {
      {"RpcNope", SCENE_VIEW, {}, "no handler of that name"},
      {"RpcByte", SCENE_VIEW, {}, "expects 1 argument(s) (byte), got 0"},
      {"RpcByte", SCENE_VIEW, {NetValue(int32_t{3})}, "argument 1 should be byte, got int"},
      {"RpcByte", SCENE_VIEW, {NetValue(uint8_t{3}), NetValue(uint8_t{4})}, "expects 1 argument(s)"},
      {"RpcValues",
       SCENE_VIEW,
       {NetValue(1.f)},
       "expects 7 argument(s) (int, bool, float, string, int array"},
      {"RpcPoint", SCENE_VIEW, {NetValue("p")}, "argument 1 should be custom, got string"},
      {"RpcPing", 77, {}, "no view 77"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case, so a message logged by an earlier one cannot satisfy this
    // check.
    engine::LogCapture log;
    // This overload takes the view id and the handler name as plain data, so a bad call still
    // leaves the sender with true and is rejected only on delivery.
    ASSERT_TRUE(net.SendRpc(c.viewId, c.method, RpcTarget::All, c.args));
    world.Step(0.02);
    EXPECT_TRUE(log.Contains(c.logged)) << c.method << ": " << ::testing::PrintToString(log.Texts());
    EXPECT_TRUE(receiver->calls.empty()) << c.method;
  }
  // The binding still works after all of them.
  ASSERT_TRUE(net.SendRpc(*view, &NtReceiver::RpcByte, RpcTarget::All, 0, uint8_t{9}));
  world.Step(0.02);
  EXPECT_EQ(receiver->Count("Byte"), 1);
  EXPECT_EQ(receiver->lastByte, 9);
}

TEST_F(OfflineRoom, AnUnregisteredHandlerIsRefusedBeforeAnythingIsSent) {
  auto* second = receiver->gameObject().AddComponent<NtSecondReceiver>();
  engine::LogCapture log;
  // The same class's RpcPing can be sent in the next test, so registration counts for each
  // handler, not for the class as a whole.
  EXPECT_FALSE(net.SendRpc(*view, &NtSecondReceiver::RpcUnlisted, RpcTarget::All, 0));
  EXPECT_TRUE(log.Contains("not registered"));
  // Stepping gives a call that had been queued despite the refusal the chance to show up.
  world.Step(0.02);
  EXPECT_EQ(second->pings, 0);
}

TEST_F(OfflineRoom, EveryComponentWithTheHandlerNameRunsIt) {
  auto* second = receiver->gameObject().AddComponent<NtSecondReceiver>();
  // The member pointer only supplies the name. On arrival the name is matched against the
  // components of the view's object, so this single send runs RpcPing on both receivers.
  ASSERT_TRUE(net.SendRpc(*view, &NtSecondReceiver::RpcPing, RpcTarget::All, 0));
  world.Step(0.02);
  EXPECT_EQ(second->pings, 1);
  EXPECT_EQ(receiver->Count("Ping"), 1);
}

TEST_F(OfflineRoom, CustomTypesTravelOnceRegistered) {
  engine::LogCapture log;
  EXPECT_FALSE(net.SendRpc(*view, &NtReceiver::RpcPoint, RpcTarget::All, 0, NtPoint{1, 2}));
  EXPECT_TRUE(log.Contains("custom type is not registered"));
  ASSERT_TRUE(net.RegisterCustomType<NtPoint>(NtPoint::CODE, NtPoint::Encode, NtPoint::Decode));
  // Registering the same type under the same code again is accepted, but a second code for that
  // type is refused, and the first registration stays in force.
  EXPECT_TRUE(net.RegisterCustomType<NtPoint>(NtPoint::CODE, NtPoint::Encode, NtPoint::Decode));
  EXPECT_FALSE(net.RegisterCustomType<NtPoint>(NtPoint::CODE + 1, NtPoint::Encode, NtPoint::Decode));
  // The values cover a negative number and one above 32767, so losing the sign or narrowing to a
  // signed 16-bit field would show.
  ASSERT_TRUE(net.SendRpc(*view, &NtReceiver::RpcPoint, RpcTarget::All, 0, NtPoint{-3, 40000}));
  world.Step(0.02);
  EXPECT_EQ(receiver->lastPoint, (NtPoint{-3, 40000}));
}

// Three members over the real service: the master A, and B and C.
struct ThreeMembers : ::testing::Test {
  // Member order matters here: the cluster must exist before the worlds, and A has to create the
  // room before B and C can join it. The order in `all` also gives the positions used by the
  // expected counts below.
  NetCluster cluster;
  engine::World& a = cluster.Creator("A", "owners");
  engine::World& b = cluster.Joiner("B", "owners");
  engine::World& c = cluster.Joiner("C", "owners");
  std::vector<engine::World*> all{&a, &b, &c};

  void SetUp() override {
    // Each world needs the template and the scene receiver itself, or it could neither build a
    // pawn nor answer calls on the scene view.
    for (engine::World* w : all) {
      NetCluster::Net(*w).RegisterTemplate("NtPawn", BuildCallPawn);
      AddSceneReceiver(*w);
    }
    ASSERT_TRUE(cluster.StepUntil(
        [&] { return engine::ServiceClient(NetCluster::Net(a)).CurrentRoom()->PlayerCount() == 3; }));
  }
  int32_t Actor(engine::World& w) { return engine::ServiceClient(NetCluster::Net(w)).LocalActorNumber(); }
  NtReceiver* ReceiverOf(engine::World& w, int32_t viewId) {
    auto* view = NetCluster::Net(w).FindView(viewId);
    // Null when this member has no such view, so callers must know that the view exists before
    // using the result.
    return view ? view->GetComponent<NtReceiver>() : nullptr;
  }
  // Instantiates on `owner` and waits until every member has the copy.
  int32_t Spawn(engine::World& owner, bool roomObject = false) {
    auto& net = NetCluster::Net(owner);
    engine::GameObject* o = roomObject ? net.InstantiateRoomObject("NtPawn", {}, engine::Quat(1, 0, 0, 0))
                                       : net.Instantiate("NtPawn", {}, engine::Quat(1, 0, 0, 0));
    // Expectations are used because fatal GoogleTest assertions need a function returning void; a
    // failed spawn gives id 0.
    EXPECT_NE(o, nullptr);
    const int32_t id = o ? o->GetComponent<engine::NetworkView>()->ViewId() : 0;
    EXPECT_TRUE(cluster.StepUntil([&] {
      for (engine::World* w : all)
        if (!NetCluster::Net(*w).FindView(id)) return false;
      return true;
    }));
    return id;
  }
};

TEST_F(ThreeMembers, ServerHandlersRunOnlyForTheSenderThatControlsTheView) {
  const int32_t pawnOfB = Spawn(b);
  // A room object belongs to no single player and is controlled by the master client, unlike the
  // pawn, which B controls.
  const int32_t roomObject = Spawn(a, true);
  NtReceiver* onMaster = ReceiverOf(a, pawnOfB);
  ASSERT_NE(onMaster, nullptr);

  engine::LogCapture log;
  // C forges requests: on B's character, on a room object and on the scene view.
  auto& netC = NetCluster::Net(c);
  // Sending succeeds even for a view that C does not control: control is checked by the receiving
  // master, not by the sender.
  EXPECT_TRUE(
      netC.SendRpc(*netC.FindView(pawnOfB), &NtReceiver::RpcServerHit, RpcTarget::MasterClient, 0, 50));
  EXPECT_TRUE(
      netC.SendRpc(*netC.FindView(roomObject), &NtReceiver::RpcServerHit, RpcTarget::MasterClient, 0, 51));
  EXPECT_TRUE(
      netC.SendRpc(*netC.FindView(SCENE_VIEW), &NtReceiver::RpcServerHit, RpcTarget::MasterClient, 0, 52));
  // B asks for its own character, and a plain handler may be called by anyone.
  auto& netB = NetCluster::Net(b);
  EXPECT_TRUE(
      netB.SendRpc(*netB.FindView(pawnOfB), &NtReceiver::RpcServerHit, RpcTarget::MasterClient, 0, 7));
  EXPECT_TRUE(netC.SendRpc(*netC.FindView(pawnOfB), &NtReceiver::RpcPing, RpcTarget::MasterClient, 0));
  ASSERT_TRUE(cluster.StepUntil([&] { return onMaster->Count("Ping") == 1; }));
  // B's request and C's ping travel on separate connections, so the ping's arrival says nothing
  // about B's. The extra steps also give a wrongly accepted call time to show.
  cluster.Steps(5);

  ASSERT_EQ(onMaster->Count("ServerHit"), 1);
  // Each request carries its own number, so 7 shows that B's request ran and not C's 50, 51 or 52.
  EXPECT_EQ(onMaster->lastInt, 7);
  EXPECT_EQ(onMaster->calls[0].sender, Actor(b));
  EXPECT_EQ(ReceiverOf(a, roomObject)->Count("ServerHit"), 0);
  EXPECT_EQ(ReceiverOf(a, SCENE_VIEW)->Count("ServerHit"), 0);
  // One log line for each of C's requests: the pawn, the room object and the scene view.
  EXPECT_EQ(log.Count("ignored"), 3u) << ::testing::PrintToString(log.Texts());

  // The master client controls room objects and scene views.
  auto& netA = NetCluster::Net(a);
  EXPECT_TRUE(
      netA.SendRpc(*netA.FindView(roomObject), &NtReceiver::RpcServerHit, RpcTarget::MasterClient, 0, 9));
  ASSERT_TRUE(cluster.StepUntil([&] { return ReceiverOf(a, roomObject)->Count("ServerHit") == 1; }));
}

TEST_F(ThreeMembers, TargetsReachTheirMembers) {
  auto sendFromB = [&](RpcTarget target, int32_t actor) {
    auto& net = NetCluster::Net(b);
    EXPECT_TRUE(net.SendRpc(*net.FindView(SCENE_VIEW), &NtReceiver::RpcPing, target, actor));
  };
  struct Case {
    RpcTarget target;
    int32_t actor;
    std::vector<int> expected;  // pings on A, B, C
  };
  // B is the sender throughout. Others therefore gives {1, 0, 1}, leaving B out, while Player with
  // B's own actor number comes back to B alone.
  const std::vector<Case> cases = {
      {RpcTarget::All, 0, {1, 1, 1}},           {RpcTarget::Others, 0, {1, 0, 1}},
      {RpcTarget::MasterClient, 0, {1, 0, 0}},  {RpcTarget::Player, Actor(c), {0, 0, 1}},
      {RpcTarget::Player, Actor(b), {0, 1, 0}},
  };
  for (const Case& k : cases) {
    // Emptied before each case, so the counts are not cumulative.
    for (engine::World* w : all) ReceiverOf(*w, SCENE_VIEW)->calls.clear();
    sendFromB(k.target, k.actor);
    // Waits for the expected total, such as 2 for Others. The result is not checked here because
    // the comparison for each member below reports a shortfall more precisely.
    cluster.StepUntil([&] {
      int total = 0;
      for (engine::World* w : all) total += ReceiverOf(*w, SCENE_VIEW)->Count("Ping");
      return total == static_cast<int>(std::count(k.expected.begin(), k.expected.end(), 1));
    });
    // The wait ends as soon as the total is right; these steps let a surplus call to a wrong
    // member arrive before the counts are compared.
    cluster.Steps(5);
    for (size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(ReceiverOf(*all[i], SCENE_VIEW)->Count("Ping"), k.expected[i])
          << "target " << static_cast<int>(k.target) << " member " << i;
    }
  }
}

}  // namespace
