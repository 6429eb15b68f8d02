// The spawn handshake through drops, on the game's own room manager: a member that loads the match
// while the master client is cut off asks a master whose link hears nothing, and must still end with
// exactly one character on every member, whether the room hands the master role on and the old master
// comes back or stays away past its grace period, or the master rejoins before the room noticed it had
// gone; a member whose own link drops while it waits asks again once it is back; and a request or an
// answer that comes twice spawns nothing twice.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/match/MatchTestKit.h"
#include "game/network/NetworkViewExt.h"
#include "network_cluster.h"

using namespace nettest;
using matchtest::RecordingGameManager;

namespace {

struct Member {
  engine::World* world = nullptr;
  chartest::Catalogue cat;
  matchtest::Rules rules;
};

// One region behind a name server. The room hears of a drop from the member's own goodbye (a client
// that gives up on a silent link says so when it can); its own silence limit is long, so that a
// goodbye it misses leaves the member in the room until it rejoins.
struct SpawnThroughDrops : ::testing::Test {
  static constexpr uint32_t GRACE_MS = 3000;
  GameCluster cluster{Region()};
  size_t names = 0;
  std::vector<std::unique_ptr<Member>> members;

  static roomnet::ServerConfig Region() {
    roomnet::ServerConfig c = GameCluster::TestConfig();
    c.nameServer = false;
    c.regionCode = "eu";
    c.clientTimeoutMs = 8000;
    c.rejoinGraceMs = GRACE_MS;
    return c;
  }
  SpawnThroughDrops() {
    cluster.addManager = [](engine::GameObject& o) { return o.AddComponent<RecordingGameManager>(); };
    roomnet::ServerConfig n = GameCluster::TestConfig();
    n.master = false;
    n.gameServer = false;
    n.regions = {{"eu", "Europe", "127.0.0.1", cluster.port(0)}};
    names = cluster.AddServer(n);
  }

  // A client in the lobby. Its silence limit leaves a member time to join and ask while it is cut off.
  Member& Client(const std::string& nickname, uint32_t timeoutMs = 1500) {
    members.push_back(std::make_unique<Member>());
    Member& m = *members.back();
    m.world = &cluster.AddClient(nickname, 0, names);
    m.cat = matchtest::PrepareMatchWorld(*m.world, m.rules);
    auto& client = Net(m).settings().client;
    client.timeoutMs = timeoutMs;
    client.connectTimeoutMs = 300;
    client.reconnect.firstDelayMs = 100;
    client.reconnect.maxDelayMs = 300;
    M(m).ConnectToBestCloudServer();
    EXPECT_TRUE(Play([&] { return GameCluster::Client(*m.world).InLobby(); })) << nickname;
    return m;
  }
  static RecordingGameManager& M(Member& m) {
    return *dynamic_cast<RecordingGameManager*>(&GameCluster::Manager(*m.world));
  }
  static engine::NetworkService& Net(Member& m) { return GameCluster::Net(*m.world); }
  static int32_t Actor(Member& m) { return Net(m).LocalActorNumber(); }

  // How many characters of each member (bots aside) a World holds.
  static std::map<int32_t, int> Characters(Member& in) {
    std::map<int32_t, int> owners;
    for (engine::NetworkView* v : in.world->FindObjectsOfType<engine::NetworkView>(true))
      if (v->TemplateName() == chartest::CHARACTER_TEMPLATE && !v->gameObject().destroying())
        ++owners[v->OwnerActor()];
    return owners;
  }
  // Every World listed holds exactly one character of each actor listed, and no other member's.
  static bool OneEach(const std::vector<Member*>& worlds, const std::vector<Member*>& owners) {
    std::map<int32_t, int> want;
    for (Member* o : owners) want[Actor(*o)] = 1;
    for (Member* w : worlds)
      if (Characters(*w) != want) return false;
    return true;
  }
  static std::string Show(const std::vector<Member*>& worlds) {
    std::string out;
    for (Member* w : worlds) {
      out += Net(*w).Nickname() + " holds {";
      for (const auto& [actor, count] : Characters(*w))
        out += " actor " + std::to_string(actor) + ": " + std::to_string(count);
      out += " } ";
    }
    return out;
  }

  // Steps at the game's own pace, a frame every 20 ms, so that the game's timers keep in step with the
  // network's timeouts (which run on the wall clock); false when `until` does not hold within `seconds`.
  bool Play(const std::function<bool()>& until, double seconds = 10) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto frame =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(GameCluster::FRAME));
    for (int i = 1;; ++i) {
      if (until()) return true;
      if (Clock::now() - start > std::chrono::duration<double>(seconds)) return false;
      cluster.Step();
      std::this_thread::sleep_until(start + i * frame);
    }
  }
  void Wait(double seconds) {
    Play([] { return false; }, seconds);
  }
  // Its own character is there, and alive (the master client has set it up).
  static bool Spawned(Member& m) {
    for (auto* c : m.world->FindObjectsOfType<chartest::RecordingCharacter>())
      if (c->networkView()->IsMine() && c->hp() > 0) return true;
    return false;
  }
  void Host(Member& m) {
    M(m).SetGameRule(m.rules.dm);
    M(m).CreateRoom();
    ASSERT_TRUE(Play([&] { return Net(m).InRoom() && Spawned(m); }));
  }
  void Join(Member& m, Member& host) {
    M(m).JoinRoom(Net(host).CurrentRoom()->name);
    ASSERT_TRUE(Play([&] { return Net(m).InRoom() && Spawned(m); }));
  }
  // `m` joins and loads the match, and has sent its request for a character.
  void JoinAndAsk(Member& m, Member& host) {
    M(m).JoinRoom(Net(host).CurrentRoom()->name);
    ASSERT_TRUE(Play(
        [&] { return Net(m).InRoom() && m.world->activeScene() == MATCH_SCENE && M(m).onlineSceneLoaded; }));
  }
  int32_t MasterSeenBy(Member& m) {
    return Net(m).CurrentRoom() ? Net(m).CurrentRoom()->masterClientActor : 0;
  }
  // The fault switch: nothing the server sends arrives (what the client sends still goes out).
  static void SetLink(Member& m, double dropRate) {
    roomnet::FaultConfig f;
    f.dropRate = dropRate;
    GameCluster::Client(*m.world).SetFaults(f);
  }
};

// The room notices the master's drop (its goodbye) and hands the role on; the waiting member asks the
// new master at once, and the old master, back within its grace period, finds every character once.
TEST_F(SpawnThroughDrops,
       AMemberThatJoinedWhileTheMasterWasCutOffSpawnsUnderTheNextMasterAndTheOldOneComesBack) {
  Member& a = Client("A");
  Member& b = Client("B");
  Member& c = Client("C");
  Host(a);
  Join(b, a);
  double switchedAt = -1;
  auto switched = game::SimpleNetworkManager::Shared(*c.world).onMasterClientSwitched.Subscribe(
      [&](const engine::NetworkPlayer&) { switchedAt = c.world->time().unscaledTime(); });

  SetLink(a, 1.0);
  JoinAndAsk(c, a);
  ASSERT_EQ(MasterSeenBy(c), Actor(a)) << "the request went to the master that is cut off";
  Wait(0.2);
  EXPECT_EQ(Characters(c)[Actor(c)], 0);

  ASSERT_TRUE(Play([&] { return Net(a).IsReconnecting(); }, 10));
  ASSERT_TRUE(Play([&] { return MasterSeenBy(c) == Actor(b); }, 10));
  ASSERT_TRUE(Play([&] { return OneEach({&b, &c}, {&a, &b, &c}); }, 10)) << Show({&b, &c});
  EXPECT_LT(c.world->time().unscaledTime() - switchedAt, game::MatchStartHandshake::SPAWN_ANSWER_WAIT)
      << "asked again on the hand-over, not only after the wait";

  SetLink(a, 0);
  ASSERT_TRUE(Play([&] { return Net(a).InRoom(); }, 10));
  EXPECT_FALSE(Net(a).IsMasterClient());
  Wait(1);
  EXPECT_TRUE(OneEach({&a, &b, &c}, {&a, &b, &c})) << Show({&a, &b, &c});
}

// The master stays away past its grace period: the room lets it go, and the member that joined while
// it was cut off plays on under the next master with its one character.
TEST_F(SpawnThroughDrops, AMemberThatJoinedWhileTheMasterWasCutOffSpawnsWhenTheMastersGraceEnds) {
  Member& a = Client("A");
  Member& b = Client("B");
  Member& c = Client("C");
  Host(a);
  Join(b, a);

  SetLink(a, 1.0);
  JoinAndAsk(c, a);
  ASSERT_EQ(MasterSeenBy(c), Actor(a));
  ASSERT_TRUE(Play([&] { return !Net(a).InRoom() && !Net(a).IsReconnecting(); }, 20))
      << "A gives up once its slot is gone";
  ASSERT_TRUE(
      Play([&] { return Net(c).CurrentRoom() && Net(c).CurrentRoom()->players.count(Actor(a)) == 0; }, 10));
  EXPECT_TRUE(Net(b).IsMasterClient());
  ASSERT_TRUE(Play([&] { return OneEach({&b, &c}, {&b, &c}); }, 10)) << Show({&b, &c});
  Wait(1);
  EXPECT_TRUE(OneEach({&b, &c}, {&b, &c})) << Show({&b, &c});
}

// The room misses the master's goodbye and the master rejoins over a new connection before it noticed
// anything: the master role never moved and no member heard of the drop. The request that went down
// the old connection is asked again after the wait, and answered once.
TEST_F(SpawnThroughDrops, AMemberWhoseRequestWentDownTheMastersOldConnectionAsksAgainAfterTheWait) {
  Member& a = Client("A");
  // C hears the room while it is deaf, but hears no answer to its pings: it waits that out.
  Member& c = Client("C", 6000);
  Host(a);
  int switches = 0;
  int reconnects = 0;
  auto& events = game::SimpleNetworkManager::Shared(*c.world);
  auto switched = events.onMasterClientSwitched.Subscribe([&](const engine::NetworkPlayer&) { ++switches; });
  auto reconnecting = events.onReconnecting.Subscribe([&] { ++reconnects; });

  SetLink(a, 1.0);
  JoinAndAsk(c, a);
  ASSERT_EQ(MasterSeenBy(c), Actor(a));
  const double askedAt = c.world->time().unscaledTime();
  Wait(0.3);  // the request reaches the room, which passes it down A's connection
  // The room hears nobody while A gives up on its link, so A's goodbye is lost.
  roomnet::FaultConfig deaf;
  deaf.dropRate = 1.0;
  cluster.server(0).SetFaults(deaf);
  ASSERT_TRUE(Play([&] { return Net(a).IsReconnecting(); }, 10));
  Wait(0.1);
  cluster.server(0).SetFaults(roomnet::FaultConfig{});
  SetLink(a, 0);
  ASSERT_TRUE(Play([&] { return Net(a).InRoom(); }, 10));
  EXPECT_TRUE(Net(a).IsMasterClient()) << "back before the room noticed: still its master";
  EXPECT_EQ(switches, 0);
  EXPECT_EQ(reconnects, 0) << "C stayed in the room throughout";

  ASSERT_TRUE(Play([&] { return OneEach({&a, &c}, {&a, &c}); }, 20)) << Show({&a, &c});
  EXPECT_GE(c.world->time().unscaledTime() - askedAt, game::MatchStartHandshake::SPAWN_ANSWER_WAIT)
      << "the first request went unanswered";
  Wait(1);
  EXPECT_TRUE(OneEach({&a, &c}, {&a, &c})) << Show({&a, &c});
}

// The member's own link drops after it asked: the answer goes down the connection it loses, and the
// member asks again as soon as it has rejoined.
TEST_F(SpawnThroughDrops, AMemberCutOffWhileWaitingForItsAnswerAsksAgainOnceItHasRejoined) {
  Member& a = Client("A");
  Member& c = Client("C");
  Host(a);
  JoinAndAsk(c, a);
  SetLink(c, 1.0);
  ASSERT_TRUE(Play([&] { return Net(c).IsReconnecting(); }, 10));
  SetLink(c, 0);
  ASSERT_TRUE(Play([&] { return Net(c).InRoom(); }, 10));
  const double rejoinedAt = c.world->time().unscaledTime();
  ASSERT_TRUE(Play([&] { return OneEach({&a, &c}, {&a, &c}); }, 10)) << Show({&a, &c});
  EXPECT_LT(c.world->time().unscaledTime() - rejoinedAt, game::MatchStartHandshake::SPAWN_ANSWER_WAIT)
      << "asked again on the rejoin, not only after the wait";
}

// A request made again after its answer, and an answer sent again, leave one character each; an answer
// from a member that is not the master client is not one.
TEST_F(SpawnThroughDrops, ARepeatedRequestOrAnswerSpawnsNothingTwice) {
  Member& a = Client("A");
  Member& b = Client("B");
  Member& c = Client("C");
  Host(a);
  Join(b, a);
  Join(c, a);
  ASSERT_TRUE(Play([&] { return OneEach({&a, &b, &c}, {&a, &b, &c}); })) << Show({&a, &b, &c});

  engine::LogCapture log;
  // C asks again for itself, as a member would whose answer was slow; A answers C again, as a master
  // would that heard the request twice; B tells C to spawn.
  game::MasterRPC(M(c).networkView(), &game::SimpleNetworkManager::RpcPlayerSceneChanged, Net(c).UserId());
  const engine::NetworkPlayer* cOnA =
      Net(a).CurrentRoom()->players.count(Actor(c)) ? &Net(a).CurrentRoom()->players.at(Actor(c)) : nullptr;
  ASSERT_NE(cOnA, nullptr);
  game::TargetRPC(M(a).networkView(), &game::SimpleNetworkManager::ReceiveAddPlayer, *cOnA);
  const engine::NetworkPlayer* cOnB = &Net(b).CurrentRoom()->players.at(Actor(c));
  game::TargetRPC(M(b).networkView(), &game::SimpleNetworkManager::ReceiveAddPlayer, *cOnB);
  Wait(1);
  EXPECT_TRUE(OneEach({&a, &b, &c}, {&a, &b, &c})) << Show({&a, &b, &c});
  EXPECT_TRUE(log.Contains("from actor " + std::to_string(Actor(c)) + " not answered: it has its character"));
  EXPECT_TRUE(log.Contains("RpcAddPlayer from actor " + std::to_string(Actor(a)) +
                           " ignored: no character asked for"));
  EXPECT_TRUE(log.Contains("RpcAddPlayer from actor " + std::to_string(Actor(b)) +
                           " ignored: not the master client"));
}

}  // namespace
