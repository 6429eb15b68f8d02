// The typed remote-call helpers: who receives each kind of call, empty parameter lists, CharacterStats
// as custom type 0, and the calls that must not be sent.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "game/network/NetworkViewExt.h"
#include "roomnet/server/Server.h"
#include "support/TestServerConfig.h"

namespace {

// Records what arrives, so a test can tell a call that was delivered from one that was not, and
// compare the arguments with those sent. The three handlers cover no parameters, one custom type
// and several strings.
class ExtReceiver : public engine::Component {
 public:
  int nothing = 0;
  std::vector<game::CharacterStats> stats;
  std::vector<std::string> texts;
  void RpcNothing() { ++nothing; }
  void RpcStats(game::CharacterStats s) { stats.push_back(s); }
  void RpcTexts(std::string a, std::string b, std::string c) { texts = {a, b, c}; }
};
ARENA_REGISTER_COMPONENT(ExtReceiver);
ARENA_REGISTER_RPC(ExtReceiver, RpcNothing);
ARENA_REGISTER_RPC(ExtReceiver, RpcStats);
ARENA_REGISTER_RPC(ExtReceiver, RpcTexts);

// Each world gives its receiver this same view id, which lets a call made on one client's view
// find the matching object in the other clients' worlds.
constexpr int32_t VIEW = 3;

ExtReceiver* AddReceiver(engine::World& w) {
  engine::World::ConstructionScope scope(w);
  engine::GameObject* o = w.CreateObject("Receiver");
  o->AddComponent<engine::NetworkView>()->viewId = VIEW;
  return o->AddComponent<ExtReceiver>();
}

// Returns an equal value on every call, so sender and check can each make their own. The fractions
// 0.5 and 1.25 are exact in binary, so the comparisons need no tolerance; the negative value would
// expose a lost sign.
game::CharacterStats SomeStats() {
  game::CharacterStats s;
  s.addMaxHp = 25;
  s.addMoveSpeed = -3;
  s.addExpRate = 0.5f;
  s.addWeaponReduceRecoil = 1.25f;
  return s;
}

TEST(NetworkViewExt, CharacterStatsTravelAsCustomTypeZeroInFiftyFiveBytes) {
  engine::World w;
  auto& net = engine::NetworkService::Get(w);
  // Registration comes before the conversion because ToNetValue looks the type up in this
  // service's table.
  ASSERT_TRUE(game::RegisterCharacterStatsType(net));
  std::optional<engine::NetValue> v = engine::ToNetValue(SomeStats(), net.CustomTypes());
  ASSERT_TRUE(v.has_value());
  ASSERT_NE(v->GetCustom(), nullptr);
  EXPECT_EQ(v->GetCustom()->code, 0);
  EXPECT_EQ(v->GetCustom()->bytes.size(), 55u);
  EXPECT_EQ(v->GetCustom()->bytes, SomeStats().Serialize());
  // FromNetValue returns an optional, and an empty one is unequal to any stats, so a refused
  // payload would fail here as well.
  EXPECT_EQ(engine::FromNetValue<game::CharacterStats>(*v, net.CustomTypes()), SomeStats());
  // A shorter payload than the twelve fields is refused.
  engine::NetValue shortPayload(roomnet::CustomBytes{0, std::vector<uint8_t>(47, 0)});
  // The payload has the right type code but 47 bytes instead of 55, eight short, so its length is
  // what gets it refused.
  EXPECT_FALSE(engine::FromNetValue<game::CharacterStats>(shortPayload, net.CustomTypes()).has_value());
}

TEST(NetworkViewExt, InTheOfflineRoomEveryCallReachesTheSender) {
  engine::World w;
  auto& net = engine::NetworkService::Get(w);
  ASSERT_TRUE(game::RegisterCharacterStatsType(net));
  ASSERT_TRUE(net.SetOfflineMode(true));
  ASSERT_TRUE(net.JoinRandomRoom());
  w.Step(0.02);
  // The room has a single player, who is sender, master and target in one. That is why two of the
  // three RpcNothing calls below count.
  ExtReceiver* r = AddReceiver(w);
  auto* view = r->GetComponent<engine::NetworkView>();
  game::AllRPC(view, &ExtReceiver::RpcNothing);
  game::MasterRPC(view, &ExtReceiver::RpcNothing);
  game::OthersRPC(view, &ExtReceiver::RpcNothing);
  game::TargetRPC(view, &ExtReceiver::RpcStats, *net.LocalPlayer(), SomeStats());
  // Mixes literals with a std::string, so the helper has to convert its arguments to the handler's
  // parameter types. The empty third text must arrive as an empty string and not be dropped.
  game::AllRPC(view, &ExtReceiver::RpcTexts, "killer", std::string("victim"), "");
  w.Step(0.02);
  EXPECT_EQ(r->nothing, 2) << "all and master reach the sender; others never do";
  ASSERT_EQ(r->stats.size(), 1u);
  EXPECT_EQ(r->stats[0], SomeStats());
  EXPECT_EQ(r->texts, (std::vector<std::string>{"killer", "victim", ""}));
}

TEST(NetworkViewExt, AMissingViewOrHandlerSendsNothing) {
  engine::World w;
  auto& net = engine::NetworkService::Get(w);
  ASSERT_TRUE(net.SetOfflineMode(true));
  ASSERT_TRUE(net.JoinRandomRoom());
  w.Step(0.02);
  ExtReceiver* r = AddReceiver(w);
  // Capturing starts after the setup, so the messages found below stem from the two refused calls.
  engine::LogCapture log;
  game::AllRPC(nullptr, &ExtReceiver::RpcNothing);
  EXPECT_TRUE(log.Contains("without a networked view"));
  // A typed null pointer still carries the class and parameter list for the helper to deduce; a
  // bare nullptr would carry neither.
  void (ExtReceiver::*none)() = nullptr;
  game::AllRPC(r->GetComponent<engine::NetworkView>(), none);
  EXPECT_TRUE(log.Contains("without a handler"));
  // Gives a call that had been queued by mistake a frame to arrive before the count is checked.
  w.Step(0.02);
  EXPECT_EQ(r->nothing, 0);
}

TEST(NetworkViewExt, OutsideARoomACallGoesNowhereWithoutAnError) {
  engine::World w;
  ExtReceiver* r = AddReceiver(w);
  engine::LogCapture log;
  game::AllRPC(r->GetComponent<engine::NetworkView>(), &ExtReceiver::RpcNothing);
  game::MasterRPC(r->GetComponent<engine::NetworkView>(), &ExtReceiver::RpcNothing);
  w.Step(0.02);
  EXPECT_EQ(r->nothing, 0);
  EXPECT_FALSE(log.Contains("not sent")) << "leaving a room mid-frame is no fault";
  // The check above looks for one phrase; this one rejects any line of level Warning or higher,
  // whatever its words.
  for (const auto& line : log.Lines()) EXPECT_LT(line.level, engine::LogLevel::Warning) << line.text;
}

// Three clients on the real service, for the calls that cross it.
struct Served : ::testing::Test {
  // Members are destroyed in reverse order, so the worlds with their clients go before the server
  // they are connected to. The receivers are plain pointers to components that live in those
  // worlds.
  std::unique_ptr<roomnet::Server> server;
  std::vector<std::unique_ptr<engine::World>> worlds;
  std::vector<ExtReceiver*> receivers;

  void SetUp() override {
    server = std::make_unique<roomnet::Server>(testsupport::QuietTestServerConfig());
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
    for (const char* nick : {"A", "B", "C"}) {
      worlds.push_back(std::make_unique<engine::World>());
      auto& net = engine::NetworkService::Get(*worlds.back());
      net.SetNickname(nick);
      // Each world has its own service and type table, so the registration is repeated for every
      // client.
      ASSERT_TRUE(game::RegisterCharacterStatsType(net));
      ASSERT_TRUE(net.ConnectToMaster("127.0.0.1", server->Port()));
      receivers.push_back(AddReceiver(*worlds.back()));
    }
    ASSERT_TRUE(Until([&] {
      for (auto& w : worlds)
        if (Net(*w).State() != engine::NetworkClientState::ConnectedToMaster) return false;
      return true;
    }));
    // The first client creates the room and so becomes its master; the tests count on index 0
    // receiving the MasterRPC calls. The others may join only once the room exists, hence the wait
    // in between.
    ASSERT_TRUE(Net(*worlds[0]).CreateRoom("ext", {}));
    ASSERT_TRUE(Until([&] { return Net(*worlds[0]).InRoom(); }));
    for (size_t i = 1; i < worlds.size(); ++i) ASSERT_TRUE(Net(*worlds[i]).JoinRoom("ext"));
    // Clients learn of a join separately, so the count is awaited on the creator as well as on the
    // last one to join.
    ASSERT_TRUE(Until([&] { return Net(*worlds[0]).CurrentRoom()->PlayerCount() == 3; }));
    ASSERT_TRUE(Until([&] { return Net(*worlds[2]).CurrentRoom()->PlayerCount() == 3; }));
  }
  static engine::NetworkService& Net(engine::World& w) { return engine::NetworkService::Get(w); }
  engine::NetworkView* View(size_t i) { return receivers[i]->GetComponent<engine::NetworkView>(); }
  // Servicing the server on both sides of the client frames lets it pass on what is already
  // waiting and then pick up what the clients have just sent. The short sleep leaves the sockets
  // time to deliver.
  void Step() {
    server->Service(0);
    for (auto& w : worlds) w->Step(0.02);
    server->Service(0);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  // Tests the condition before stepping, so one that already holds costs no frame. The limit is
  // three seconds of real time, not of world time, and running out returns false for the caller to
  // assert on.
  bool Until(const std::function<bool()>& f) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!f()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Step();
    }
    return true;
  }
  std::vector<int> Counts() {
    std::vector<int> n;
    for (auto* r : receivers) n.push_back(r->nothing);
    return n;
  }
  // For calls that must not arrive there is no condition to wait for, so a fixed 20 steps gives a
  // stray one time to show up.
  void Settle() {
    for (int i = 0; i < 20; ++i) Step();
  }
};

TEST_F(Served, EachHelperReachesItsReceivers) {
  game::AllRPC(View(1), &ExtReceiver::RpcNothing);
  ASSERT_TRUE(Until([&] { return Counts() == std::vector<int>{1, 1, 1}; }));
  // Sent by index 1, which therefore stays at 1 while the other two rise to 2.
  game::OthersRPC(View(1), &ExtReceiver::RpcNothing);
  ASSERT_TRUE(Until([&] { return Counts() == std::vector<int>{2, 1, 2}; }));
  game::MasterRPC(View(2), &ExtReceiver::RpcNothing);
  ASSERT_TRUE(Until([&] { return Counts() == std::vector<int>{3, 1, 2}; }));
  // The master calling MasterRPC reaches itself: index 0 goes from 3 to 4.
  game::MasterRPC(View(0), &ExtReceiver::RpcNothing);
  ASSERT_TRUE(Until([&] { return Counts() == std::vector<int>{4, 1, 2}; }));
  game::TargetRPC(View(0), &ExtReceiver::RpcStats,
                  *Net(*worlds[0]).FindPlayer(Net(*worlds[2]).LocalActorNumber()), SomeStats());
  ASSERT_TRUE(Until([&] { return receivers[2]->stats.size() == 1; }));
  Settle();
  EXPECT_EQ(receivers[2]->stats[0], SomeStats());
  EXPECT_TRUE(receivers[0]->stats.empty());
  EXPECT_TRUE(receivers[1]->stats.empty());
  EXPECT_EQ(Counts(), (std::vector<int>{4, 1, 2}));
}

TEST_F(Served, ACallToAMemberWhoLeftReachesNobody) {
  // Copied by value while the player is still in the room, because the entry is needed as a target
  // after that player has left.
  const engine::NetworkPlayer gone = *Net(*worlds[0]).FindPlayer(Net(*worlds[2]).LocalActorNumber());
  ASSERT_TRUE(Net(*worlds[2]).LeaveRoom());
  ASSERT_TRUE(Until([&] { return Net(*worlds[0]).CurrentRoom()->PlayerCount() == 2; }));
  game::TargetRPC(View(0), &ExtReceiver::RpcNothing, gone);
  // Serves as a marker: it is sent after the targeted call, so once its three texts have reached
  // index 1, the earlier call has had its chance to arrive.
  game::AllRPC(View(0), &ExtReceiver::RpcTexts, "a", "b", "c");
  ASSERT_TRUE(Until([&] { return receivers[1]->texts.size() == 3; }));
  Settle();
  EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 0}));
}

}  // namespace
