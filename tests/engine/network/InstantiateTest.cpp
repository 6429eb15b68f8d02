/*
 * Checks how spawned objects and their transforms spread between the members of a room. Tests on
 * the shared fixture start with A as the room's creator and B joined after it, both knowing the
 * same template. A spawn is made on one member, its view id is read there, and the cluster is
 * stepped until the other member can find a view with that id. Destroying, leaving and
 * disconnecting are followed through the same lookup. Two plain tests use no cluster: one spawns
 * outside a room, the other hands stream data straight to a transform component.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "NetTestTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/network/NetworkTransform.h"
#include "engine/network/ServiceClient.h"

using namespace nettest;
using engine::NetArray;
using engine::NetValue;

namespace {

// Records what its Awake could see of its view, to show the identity is there before Awake.
class NtAwakeProbe : public engine::Component {
 public:
  // Stays -1 until Awake has run and also when Awake finds no view, so a real id here proves the
  // view was present and numbered by then.
  int32_t viewIdAtAwake = -1;
  bool mineAtAwake = false;
  void Awake() override {
    auto* view = GetComponent<engine::NetworkView>();
    viewIdAtAwake = view ? view->ViewId() : -1;
    mineAtAwake = view && view->IsMine();
  }
};
ARENA_REGISTER_COMPONENT(NtAwakeProbe);

// The view goes on before the probe, so the probe's GetComponent can find it however early Awake
// runs.
engine::GameObject* BuildProbe(engine::World& w) {
  engine::GameObject* o = w.CreateObject("Probe");
  o->AddComponent<engine::NetworkView>();
  o->AddComponent<NtAwakeProbe>();
  o->AddComponent<NtReceiver>();
  return o;
}

// Members are initialised in declaration order: the cluster starts its server, A creates the room,
// then B joins it. Swapping a and b would make B join a room that does not exist yet. Being the
// creator, A is also the master client, which the room object test relies on.
struct TwoMembers : ::testing::Test {
  NetCluster cluster;
  engine::World& a = cluster.Creator("A", "spawns");
  engine::World& b = cluster.Joiner("B", "spawns");

  // Both worlds are already in the room here. Registering this late is enough because nothing is
  // spawned before the test body runs.
  void SetUp() override {
    Register(a);
    Register(b);
  }
  static void Register(engine::World& w) { NetCluster::Net(w).RegisterTemplate("NtProbe", BuildProbe); }
  static engine::NetworkService& Net(engine::World& w) { return NetCluster::Net(w); }
};

TEST_F(TwoMembers, AnInstantiatedObjectAppearsOnEveryMemberWithItsIdentity) {
  const engine::Vec3 at(1, 2, 3);
  const engine::Quat facing = engine::Euler(0, 90, 0);
  engine::GameObject* mine = Net(a).Instantiate("NtProbe", at, facing, NetArray{NetValue("hello")});
  ASSERT_NE(mine, nullptr);
  auto* view = mine->GetComponent<engine::NetworkView>();
  const int32_t id = view->ViewId();
  // View ids come in one block per actor, so integer division recovers the owner. If a block held
  // 1000 ids, id 2001 would give actor 2.
  EXPECT_EQ(id / roomnet::VIEW_IDS_PER_ACTOR, engine::ServiceClient(Net(a)).LocalActorNumber());
  EXPECT_TRUE(view->IsMine());
  EXPECT_EQ(mine->GetComponent<NtAwakeProbe>()->viewIdAtAwake, id);
  EXPECT_TRUE(mine->GetComponent<NtAwakeProbe>()->mineAtAwake);

  // Instantiate returns the local object at once, but B has its copy only after the message has
  // gone through the server, so frames must pass first.
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).FindView(id) != nullptr; }));
  engine::NetworkView* copy = Net(b).FindView(id);
  EXPECT_FALSE(copy->IsMine());
  EXPECT_EQ(copy->OwnerActor(), engine::ServiceClient(Net(a)).LocalActorNumber());
  EXPECT_EQ(copy->ControllerActor(), engine::ServiceClient(Net(a)).LocalActorNumber());
  EXPECT_EQ(copy->TemplateName(), "NtProbe");
  EXPECT_EQ(copy->InstantiationData(), (NetArray{NetValue("hello")}));
  // The position has to arrive exactly as sent. The rotation is compared by angle instead, which
  // leaves room for rounding in the quaternion.
  EXPECT_EQ(copy->transform().position(), at);
  EXPECT_LT(engine::Angle(copy->transform().rotation(), facing), 0.01f);
  EXPECT_EQ(copy->GetComponent<NtAwakeProbe>()->viewIdAtAwake, id);
  // The id check just before proves that a view was found, so false here means that another actor
  // controls the object, not that the view was absent.
  EXPECT_FALSE(copy->GetComponent<NtAwakeProbe>()->mineAtAwake);
}

TEST_F(TwoMembers, ALateJoinerReceivesTheObjectsAlreadyInTheRoom) {
  engine::GameObject* first = Net(a).Instantiate("NtProbe", {}, engine::Quat(1, 0, 0, 0));
  // One object comes from each member, so the late joiner must be given more than the creator's
  // objects.
  engine::GameObject* second = Net(b).Instantiate("NtProbe", {}, engine::Quat(1, 0, 0, 0));
  ASSERT_TRUE(first && second);
  const int32_t idA = first->GetComponent<engine::NetworkView>()->ViewId();
  const int32_t idB = second->GetComponent<engine::NetworkView>()->ViewId();
  // Lets both spawns reach the server before the newcomer connects, so that they count as objects
  // already in the room.
  cluster.Steps(10);
  engine::World& late = cluster.Connected("Late");
  // Done before joining, because the existing objects arrive as a result of the join and can be
  // built only from a known template.
  Register(late);
  ASSERT_TRUE(engine::ServiceClient(Net(late)).JoinRoom("spawns"));
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(late).FindView(idA) && Net(late).FindView(idB); }));
  EXPECT_EQ(Net(late).FindView(idB)->OwnerActor(), engine::ServiceClient(Net(b)).LocalActorNumber());
}

TEST_F(TwoMembers, OnlyTheControllerDestroysOverTheNetwork) {
  engine::GameObject* mine = Net(a).Instantiate("NtProbe", {}, engine::Quat(1, 0, 0, 0));
  const int32_t id = mine->GetComponent<engine::NetworkView>()->ViewId();
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).FindView(id) != nullptr; }));

  engine::LogCapture log;
  EXPECT_FALSE(Net(b).Destroy(&Net(b).FindView(id)->gameObject()));
  EXPECT_TRUE(log.Contains("controls it"));
  // A refusal should send nothing. These frames give a message sent by mistake time to arrive and
  // remove the object on either side.
  cluster.Steps(10);
  EXPECT_NE(Net(b).FindView(id), nullptr);
  EXPECT_NE(Net(a).FindView(id), nullptr);

  EXPECT_TRUE(Net(a).Destroy(mine));
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).FindView(id) == nullptr; }));
  EXPECT_EQ(Net(a).FindView(id), nullptr);
  // The client's own list of the room's objects must be cleared too, not just the view lookup of
  // the world.
  EXPECT_TRUE(engine::ServiceClient(Net(b)).NetworkObjects().empty());
}

TEST_F(TwoMembers, RoomObjectsFollowTheMasterClient) {
  // B is an ordinary member at this point, and only the master client may create room objects.
  EXPECT_EQ(Net(b).InstantiateRoomObject("NtProbe", {}, engine::Quat(1, 0, 0, 0)), nullptr);
  engine::GameObject* object = Net(a).InstantiateRoomObject("NtProbe", {}, engine::Quat(1, 0, 0, 0));
  ASSERT_NE(object, nullptr);
  const int32_t id = object->GetComponent<engine::NetworkView>()->ViewId();
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).FindView(id) != nullptr; }));
  EXPECT_TRUE(Net(b).FindView(id)->IsRoomObject());
  EXPECT_FALSE(Net(b).FindView(id)->IsMine());

  // A's departure makes B the master. Control of the room object should pass with that role, so
  // IsMine turns from false to true on B without a new spawn.
  ASSERT_TRUE(engine::ServiceClient(Net(a)).LeaveRoom());
  ASSERT_TRUE(cluster.StepUntil([&] { return engine::ServiceClient(Net(b)).IsMasterClient(); }));
  ASSERT_NE(Net(b).FindView(id), nullptr) << "room objects stay when their creator leaves";
  EXPECT_TRUE(Net(b).FindView(id)->IsMine());
  EXPECT_EQ(Net(a).FindView(id), nullptr) << "leaving destroys the room's objects on the leaver";
}

TEST_F(TwoMembers, AMembersObjectsLeaveWithIt) {
  engine::GameObject* object = Net(b).Instantiate("NtProbe", {}, engine::Quat(1, 0, 0, 0));
  const int32_t id = object->GetComponent<engine::NetworkView>()->ViewId();
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(a).FindView(id) != nullptr; }));
  // The object belongs to B as a player, so it goes away on both sides: on A once the server
  // reports the departure, on B through its own disconnect.
  Net(b).Disconnect();
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(a).FindView(id) == nullptr; }));
  EXPECT_EQ(Net(b).FindView(id), nullptr);
}

TEST_F(TwoMembers, AnUnknownTemplateIsRefusedWithoutTellingAnyone) {
  engine::LogCapture log;
  EXPECT_EQ(Net(a).Instantiate("NoSuchTemplate", {}, engine::Quat(1, 0, 0, 0)), nullptr);
  EXPECT_TRUE(log.Contains("no template of that name"));
  // Without these frames the empty lists would prove little, since a message on its way would not
  // have arrived yet.
  cluster.Steps(10);
  EXPECT_TRUE(engine::ServiceClient(Net(b)).NetworkObjects().empty());
  EXPECT_TRUE(engine::ServiceClient(Net(a)).NetworkObjects().empty());
}

TEST(NetworkInstantiate, NeedsARoom) {
  // This world has a network service and a known template but never connects, so the missing room
  // is the only reason left to refuse.
  engine::World w;
  auto& net = engine::NetworkService::Get(w);
  net.RegisterTemplate("NtProbe", BuildProbe);
  engine::LogCapture log;
  EXPECT_EQ(net.Instantiate("NtProbe", {}, engine::Quat(1, 0, 0, 0)), nullptr);
  EXPECT_TRUE(log.Contains("not in a room"));
}

// Transform sync: the owner streams, the copy follows smoothly and jumps only for long distances.
TEST_F(TwoMembers, TransformCopiesFollowTheOwnerSmoothly) {
  auto build = [](engine::World& w) {
    engine::GameObject* o = w.CreateObject("Mover");
    o->AddComponent<engine::NetworkView>();
    o->AddComponent<engine::NetworkTransform>();
    return o;
  };
  Net(a).RegisterTemplate("NtMover", build);
  Net(b).RegisterTemplate("NtMover", build);
  engine::GameObject* mover = Net(a).Instantiate("NtMover", {0, 0, 0}, engine::Quat(1, 0, 0, 0));
  const int32_t id = mover->GetComponent<engine::NetworkView>()->ViewId();
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).FindView(id) != nullptr; }));
  engine::Transform& copy = Net(b).FindView(id)->transform();
  auto* sync = copy.gameObject().GetComponent<engine::NetworkTransform>();
  // The first update places the copy directly instead of smoothing it, so it has to be over before
  // the move below can show any smoothing.
  ASSERT_TRUE(cluster.StepUntil([&] { return sync->HasTarget(); }));

  mover->transform().SetPositionAndRotation({2, 0, 0}, engine::Euler(0, 90, 0));
  // Comparing floats exactly works because 2 and 40 have exact float values. StepUntil tests the
  // condition before each step, so the position read next is the one right after the frame that
  // brought the target.
  ASSERT_TRUE(cluster.StepUntil([&] { return sync->TargetPosition().x == 2.f; }));
  const float afterArrival = copy.position().x;
  EXPECT_GT(afterArrival, 0.f);
  EXPECT_LT(afterArrival, 2.f) << "a short move is smoothed, not jumped";
  // Forty frames of 0.02 s give the copy 0.8 s of world time to close the remaining gap.
  cluster.Steps(40);
  EXPECT_NEAR(copy.position().x, 2.f, 1e-3f);
  EXPECT_LT(engine::Angle(copy.rotation(), engine::Euler(0, 90, 0)), 0.5f);
  // The owner's own object is never moved by streams.
  EXPECT_EQ(mover->transform().position(), engine::Vec3(2, 0, 0));

  mover->transform().SetPosition({40, 0, 0});
  ASSERT_TRUE(cluster.StepUntil([&] { return sync->TargetPosition().x == 40.f; }));
  // The target is known by now; one more frame makes sure the copy has acted on it. From about 2
  // to 40 is a move of 38 units, far enough to be taken in one go.
  cluster.Step();
  EXPECT_EQ(copy.position().x, 40.f) << "a long move jumps";
}

TEST(NetworkTransformStream, MalformedUpdatesAreIgnored) {
  engine::World w;
  auto* sync = w.CreateObject("Copy")->AddComponent<engine::NetworkTransform>();
  // Each entry breaks one rule: no values, no rotation, a float in place of the position, three
  // rotation parts instead of four, an integer among the floats, and an all-zero rotation, which
  // has no length to normalise by.
  const std::vector<NetArray> bad = {
      {},
      {NetValue(roomnet::Vec3{1, 2, 3})},
      {NetValue(1.f), NetValue(NetArray{NetValue(0.f), NetValue(0.f), NetValue(0.f), NetValue(1.f)})},
      {NetValue(roomnet::Vec3{1, 2, 3}), NetValue(NetArray{NetValue(0.f), NetValue(0.f), NetValue(0.f)})},
      {NetValue(roomnet::Vec3{1, 2, 3}),
       NetValue(NetArray{NetValue(0.f), NetValue(0.f), NetValue(0.f), NetValue(int32_t{1})})},
      {NetValue(roomnet::Vec3{1, 2, 3}),
       NetValue(NetArray{NetValue(0.f), NetValue(0.f), NetValue(0.f), NetValue(0.f)})},
  };
  for (const NetArray& in : bad) sync->OnReadStream(in);
  EXPECT_FALSE(sync->HasTarget());
  // A rotation that is not of unit length is accepted and scaled: (0, 0, 0, 2) has length 2 and
  // becomes (0, 0, 0, 1). As the first good update, it also sets the position at once.
  sync->OnReadStream({NetValue(roomnet::Vec3{1, 2, 3}),
                      NetValue(NetArray{NetValue(0.f), NetValue(0.f), NetValue(0.f), NetValue(2.f)})});
  EXPECT_TRUE(sync->HasTarget());
  EXPECT_EQ(sync->transform().position(), engine::Vec3(1, 2, 3));
  EXPECT_NEAR(glm::length(sync->TargetRotation()), 1.f, 1e-6f);
}

}  // namespace
