/*
 * Exercises the network service mostly in offline mode, where a single member plays in a local
 * room through the same calls and events as online. Each test builds its own World and takes the
 * service from it. Most then make a request, step the World and read what NtEvents components
 * recorded, so the step between a request and its check matters. Together they cover a whole
 * offline session, a refused switch to offline mode, which callbacks are registered and hear an
 * event, and what carries over when new connection settings replace the client.
 */
#include <gtest/gtest.h>

#include "NetTestTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/network/NetworkService.h"
#include "engine/network/ServiceClient.h"

using namespace nettest;

namespace {

TEST(NetworkOffline, TheOfflineRoomRaisesTheSameEventsWithoutSockets) {
  engine::World w;
  auto& net = engine::NetworkService::Get(w);
  auto* events = w.CreateObject("Events")->AddComponent<NtEvents>();
  // Instantiate finds this builder by the key "NtSolo"; the object's own name, "Solo", plays no
  // part in the lookup.
  net.RegisterTemplate("NtSolo", [](engine::World& world) {
    engine::GameObject* o = world.CreateObject("Solo");
    o->AddComponent<engine::NetworkView>();
    o->AddComponent<NtReceiver>();
    return o;
  });

  ASSERT_TRUE(net.SetOfflineMode(true));
  w.Step(0.02);
  ASSERT_TRUE(engine::ServiceClient(net).JoinRandomRoom());
  w.Step(0.02);
  // With no room to pick, the random join makes one, so CreatedRoom comes before JoinedRoom.
  EXPECT_EQ(events->events, (std::vector<std::string>{"ConnectedToMaster", "CreatedRoom", "JoinedRoom"}));
  EXPECT_TRUE(engine::ServiceClient(net).IsMasterClient());
  EXPECT_EQ(engine::ServiceClient(net).CurrentRoom()->PlayerCount(), 1);

  engine::GameObject* solo = net.Instantiate("NtSolo", {1, 0, 0}, engine::Quat(1, 0, 0, 0));
  ASSERT_NE(solo, nullptr);
  auto* view = solo->GetComponent<engine::NetworkView>();
  const auto viewId = view->ViewId();  // the view itself is gone once the room closes
  EXPECT_TRUE(view->IsMine());
  // The sole member is also the master client, so the call comes back to the sender. The 0 is the
  // target actor and the 3 is the handler's own argument.
  ASSERT_TRUE(net.SendRpc(*view, &NtReceiver::RpcServerHit, engine::RpcTarget::MasterClient, 0, 3));
  w.Step(0.02);
  EXPECT_EQ(solo->GetComponent<NtReceiver>()->Count("ServerHit"), 1);

  ASSERT_TRUE(engine::ServiceClient(net).SetRoomProperties({{"k", roomnet::Value(int32_t{1})}}));
  w.Step(0.02);
  EXPECT_TRUE(events->Has("RoomProperties {\"k\": 1}")) << ::testing::PrintToString(events->events);

  net.Disconnect();
  w.Step(0.02);
  EXPECT_TRUE(events->Has("Disconnected DisconnectByClientLogic"));
  EXPECT_FALSE(net.OfflineMode());
  // Still zero after joining, a call and a property change, which shows that the whole session ran
  // without a packet.
  EXPECT_EQ(engine::ServiceClient(net).Traffic().packetsSent, 0u);
  w.Step(0.02);
  EXPECT_EQ(net.FindView(viewId), nullptr) << "the room's objects went with it";
}

TEST(NetworkOffline, NeedsADisconnectedClient) {
  engine::World w;
  auto& net = engine::NetworkService::Get(w);
  // A connection attempt that goes nowhere is enough to leave the disconnected state.
  net.settings().client.connectTimeoutMs = 100;
  // True here means that the attempt has started, not that anybody answered.
  ASSERT_TRUE(net.ConnectToMaster("127.0.0.1", 9));
  engine::LogCapture log;
  EXPECT_FALSE(net.SetOfflineMode(true));
  EXPECT_TRUE(log.Contains("offline mode needs a disconnected client"));
}

TEST(NetworkOffline, DisabledCallbacksHearNothing) {
  engine::World w;
  auto& net = engine::NetworkService::Get(w);
  auto* on = w.CreateObject("On")->AddComponent<NtEvents>();
  auto* off = w.CreateObject("Off")->AddComponent<NtEvents>();
  off->SetEnabled(false);
  ASSERT_TRUE(net.SetOfflineMode(true));
  w.Step(0.02);
  // The enabled listener is the control: it shows that an event was raised, so the empty list
  // below means it was withheld.
  EXPECT_EQ(on->events.size(), 1u);
  EXPECT_TRUE(off->events.empty());
}

// Switches another callback off while it hears an event.
class NtSwitcher : public NtEvents {
 public:
  engine::Component* target = nullptr;
  void OnConnectedToMaster() override {
    // Recording comes first, so the switcher's own list still shows the event that made it act.
    NtEvents::OnConnectedToMaster();
    if (target) target->SetEnabled(false);
  }
};

// A plain component: delivery never looks at it.
class NtBystander : public engine::Component {};

TEST(NetworkCallbacks, OnlyEnabledCallbacksAreRegisteredAndHearEvents) {
  engine::World w;
  auto& net = engine::NetworkService::Get(w);
  for (int i = 0; i < 50; ++i) w.CreateObject("Bystander")->AddComponent<NtBystander>();
  auto* on = w.CreateObject("On")->AddComponent<NtEvents>();
  auto* off = w.CreateObject("Off")->AddComponent<NtEvents>();
  auto* inactive = w.CreateObject("Inactive")->AddComponent<NtEvents>();
  EXPECT_EQ(net.CallbacksCount(), 3u);
  off->SetEnabled(false);
  inactive->gameObject().SetActive(false);
  // Disabling a component and deactivating its object both unregister at once: the count falls
  // from 3 to 1 with no step between.
  EXPECT_EQ(net.CallbacksCount(), 1u) << "disabled and inactive callbacks leave; bystanders never join";

  ASSERT_TRUE(net.SetOfflineMode(true));
  w.Step(0.02);
  EXPECT_EQ(on->events, (std::vector<std::string>{"ConnectedToMaster"}));
  EXPECT_TRUE(off->events.empty());
  EXPECT_TRUE(inactive->events.empty());

  // Enabled again it hears the next event; destroyed it leaves for good.
  off->SetEnabled(true);
  EXPECT_EQ(net.CallbacksCount(), 2u);
  w.Destroy(&on->gameObject());
  w.Step(0.02);
  EXPECT_EQ(net.CallbacksCount(), 1u);
  net.Disconnect();
  w.Step(0.02);
  // The list holds the disconnect alone: events missed while disabled are not replayed on
  // enabling.
  EXPECT_EQ(off->events, (std::vector<std::string>{"Disconnected DisconnectByClientLogic"}));
}

TEST(NetworkCallbacks, ACallbackSwitchedOffByAnEarlierHandlerMissesThatEvent) {
  engine::World w;
  auto& net = engine::NetworkService::Get(w);
  auto* switcher = w.CreateObject("Switcher")->AddComponent<NtSwitcher>();
  auto* victim = w.CreateObject("Victim")->AddComponent<NtEvents>();
  // The test relies on the switcher being reached before the victim. Delivery therefore has to
  // check each callback as it gets to it, and cope with the registrations changing in the middle
  // of an event.
  switcher->target = victim;
  ASSERT_TRUE(net.SetOfflineMode(true));
  w.Step(0.02);
  EXPECT_EQ(switcher->events.size(), 1u);
  EXPECT_TRUE(victim->events.empty());
  EXPECT_EQ(net.CallbacksCount(), 1u);
}

TEST(NetworkOffline, NewConnectionSettingsRebuildTheClientAndKeepItsTypes) {
  engine::World w;
  auto& net = engine::NetworkService::Get(w);
  ASSERT_TRUE(net.RegisterCustomType<NtPoint>(NtPoint::CODE, NtPoint::Encode, NtPoint::Decode));
  net.SetSendRate(7);
  // Kept for comparing addresses only; it must not be dereferenced once the settings below have
  // replaced the client.
  const roomnet::Client* before = &engine::ServiceClient(net);
  net.SetUserId("someone-else");
  net.SetProtocolVersion(roomnet::LEGACY_PROTOCOL_VERSION);
  ASSERT_TRUE(net.SetOfflineMode(true));
  EXPECT_NE(&engine::ServiceClient(net), before);
  EXPECT_EQ(engine::ServiceClient(net).UserId(), "someone-else");
  EXPECT_TRUE(engine::ServiceClient(net).CustomTypes().IsRegistered(NtPoint::CODE));
  // The rate was set before the rebuild, so it has to be carried over just like the registered
  // type.
  EXPECT_EQ(net.SendRate(), 7);
}

}  // namespace
