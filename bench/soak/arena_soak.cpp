// A soak run against a running arena-server: headless game clients (each a complete game runtime whose
// character the bot loop drives, the same session as arena-load's and `arena --headless --connect
// --bot`) play timed matches in rooms over and over through injected loss and delay, and every minute a
// few of them lose their link for a while and must come back by themselves. scripts/soak starts the
// server and this driver.
//
// A match: the room's first client creates the room (map, rule, match time), the others join it from
// the lobby's list once it plays; the rule ends it on the master client after `--match-seconds`, and
// every member must see that end. Then all leave, and the room's next match starts with fresh clients
// in a new room. A match is lost when a member drops out of it (a connection that ended, a rejoin given
// up) or it does not end in time. Cut clients hear nothing for `--cut-seconds` (the fault switch at
// 100 % loss), at any moment: one in a room must rejoin within the room's grace period (members that
// join while their master is cut off get their characters all the same), one in the lobby (where
// there is no room to come back to) fails, and a client that fails before its match starts starts
// that room's match again.
//
// Each room's clients step on a thread of their own, so that one room loading its match scene does not
// hold every other client's connection silent. Progress every 30 s and a final report: matches finished and
// lost, reconnects succeeded and failed, the server's resident memory over time. Exit code 1 when the server
// died, a room stalled (hang), a match was lost, a reconnect failed or the server's memory kept growing; 2
// for a bad command line.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/NetworkBotSession.h"
#include "common/ServerProcessStat.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/network/ServiceClient.h"
#include "game/GameRuntime.h"
#include "game/network/SimpleNetworkManager.h"

namespace {

using Clock = std::chrono::steady_clock;
using Phase = NetworkBotSession::Phase;

constexpr double FRAME = 0.02;        // every client steps at the game's own rate
constexpr double START_GRACE = 60;    // wall seconds for a room's members to reach their match
constexpr double END_GRACE = 60;      // past the match time (at the pace the clients keep) for its end
constexpr int MAX_START_RETRIES = 5;  // starts in a row that may fail before the room counts as stuck
// A start the server's admission refused (it is full, or runs behind on a busy machine) is tried again
// after a pause, and counts as no failed start; refused for this long in a row, the room is stuck.
constexpr double REFUSED_PAUSE = 5;
constexpr double MAX_REFUSED_SECONDS = 180;
// A new runtime and its first frames (the match scene's load) hold the room's thread for a while; a
// few a frame keep the other members' connections serviced.
constexpr int BEGINS_PER_FRAME = 2;
constexpr size_t MAX_NOTES = 24;  // progress lines kept per client
// How long a client that left goes on servicing its connection: resends of its goodbye at the
// transport's longest resend wait, under 20 % loss.
constexpr auto GOODBYE_TIME = std::chrono::milliseconds(2500);

struct Options {
  std::string host = "127.0.0.1";
  uint16_t port = 5055;
  int serverPid = 0;
  double seconds = 600;
  int rooms = 10, roomSize = 10;
  double loss = 0.2;
  uint32_t delayMs = 100;
  int dropsPerMinute = 3;
  double cutSeconds = 12;
  double matchSeconds = 60;
  std::string map = "Arena01", rule = "DeathMatch";
  int bots = 0;
};

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

struct Totals {
  std::atomic<int> matchesFinished{0}, matchesLost{0}, startsRetried{0}, startsRefused{0};
  std::atomic<int> reconnecting{0}, reconnectsSucceeded{0}, reconnectsFailed{0}, drops{0};
  // Of the drops: clients not in a room yet, and in a room but not yet playing.
  std::atomic<int> dropsInLobby{0}, dropsStarting{0};
};

// Lines from several threads stay whole.
std::mutex printMutex;
template <class... Args>
void Say(FILE* to, const char* format, Args... args) {
  std::lock_guard lock(printMutex);
  std::fprintf(to, format, args...);
  std::fflush(to);
}

// One game client: a runtime of its own for one match, and what the run counts of it.
struct SoakClient {
  std::string name;
  int room = 0, slot = 0;  // slot 0 creates the room and is its first master client
  std::unique_ptr<engine::World> world;
  std::unique_ptr<NetworkBotSession> session;
  std::vector<engine::Subscription> subscriptions;
  bool begun = false, cut = false;
  bool refusedFull = false;  // the server's admission refused it (room or connection)
  Clock::time_point cutUntil{};
  roomnet::FaultConfig faults;
  // The client library's latest progress lines (connections, handshakes, reconnects), shown when it
  // fails; a hundred clients' lines all the time would bury the run's own.
  std::deque<std::string> notes;
};

// A client that has left, kept until its goodbye had time to get through.
struct Leaving {
  std::unique_ptr<engine::World> world;
  std::unique_ptr<NetworkBotSession> session;
  Clock::time_point until;
};

struct SoakRoom {
  int index = 0, match = 0, failedStarts = 0;
  std::optional<Clock::time_point> refusedAt, refusedSince;  // this start's refusal; the first in a row
  std::vector<SoakClient*> clients;
  std::vector<Leaving> leaving;
  bool joinersBegun = false, allPlaying = false;
  Clock::time_point started{}, lastProgress = Clock::now();
  std::mt19937 random{1};
  double gameSeconds = 0;
  // Between the room's thread and the main one.
  std::atomic<int> dropsWanted{0}, playing{0}, starting{0}, reconnecting{0};
  std::atomic<double> pace{1.0};
  std::string Name() const { return "soak-" + std::to_string(index + 1) + "-" + std::to_string(match); }
};

const char* PhaseName(Phase p) {
  switch (p) {
    case Phase::Connecting:
      return "connecting";
    case Phase::FindingRoom:
      return "finding its room";
    case Phase::Starting:
      return "starting";
    case Phase::Playing:
      return "playing";
    case Phase::Ended:
      return "ended";
    case Phase::Eliminated:
      return "eliminated";
    case Phase::Failed:
      return "failed";
  }
  return "?";
}

class Soak {
 public:
  explicit Soak(Options o) : o_(std::move(o)) {
    if (o_.serverPid > 0) server_.emplace(o_.serverPid);
  }

  int Run() {
    start_ = Clock::now();
    for (int r = 0; r < o_.rooms; ++r) {
      auto room = std::make_unique<SoakRoom>();
      room->index = r;
      room->random.seed(static_cast<uint32_t>(7 + r));
      for (int s = 0; s < o_.roomSize; ++s) {
        auto c = std::make_unique<SoakClient>();
        c->name = "soak-" + std::to_string(r + 1) + "-" + std::to_string(s + 1);
        c->room = r;
        c->slot = s;
        c->faults.dropRate = o_.loss;
        c->faults.delayMs = o_.delayMs;
        c->faults.seed = static_cast<uint32_t>(r * 100 + s + 1);
        room->clients.push_back(c.get());
        clients_.push_back(std::move(c));
      }
      rooms_.push_back(std::move(room));
    }
    std::vector<std::thread> threads;
    for (auto& room : rooms_) threads.emplace_back([this, r = room.get()] { RoomLoop(*r); });

    std::mt19937 random(7);
    auto nextReport = Clock::now() + std::chrono::seconds(30);
    auto nextMemory = Clock::now();
    auto nextMinute = Clock::now();
    std::vector<Clock::time_point> drops;  // moments at which a client loses its link
    const char* fault = nullptr;
    while (Since(start_) < o_.seconds && !failed_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (server_ && kill(server_->pid(), 0) != 0) {
        fault = "the server died";
        break;
      }
      if (Clock::now() >= nextMemory && server_) {
        memory_.emplace_back(Since(start_), server_->ResidentKb().value_or(-1));
        nextMemory += std::chrono::seconds(10);
      }
      if (Clock::now() >= nextMinute) {
        // A few clients a minute lose their link, each at a moment of its own: whatever their room is
        // doing then (between matches, starting one, playing).
        for (int i = 0; i < o_.dropsPerMinute; ++i)
          drops.push_back(nextMinute +
                          std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 59999)(random)));
        nextMinute += std::chrono::seconds(60);
      }
      for (auto it = drops.begin(); it != drops.end();) {
        if (Clock::now() < *it) {
          ++it;
          continue;
        }
        // Each room's thread picks its own client.
        ++rooms_[std::uniform_int_distribution<size_t>(0, rooms_.size() - 1)(random)]->dropsWanted;
        it = drops.erase(it);
      }
      if (Clock::now() >= nextReport) {
        Progress();
        nextReport += std::chrono::seconds(30);
      }
    }
    stop_ = true;
    for (auto& t : threads) t.join();
    if (!fault && failed_) fault = fault_.c_str();
    return Report(fault);
  }

 private:
  // Seconds into the run, for the clients' progress lines.
  std::string Stamp() const {
    char text[32];
    std::snprintf(text, sizeof text, "%8.3f", Since(start_));
    return text;
  }

  // What the client library said of a client's last connections.
  void Tell(const SoakClient& c) {
    std::lock_guard lock(printMutex);
    for (const std::string& line : c.notes)
      std::fprintf(stderr, "soak:     %s %s\n", c.name.c_str(), line.c_str());
    std::fflush(stderr);
  }

  void Fatal(const std::string& why) {
    std::lock_guard lock(faultMutex_);
    if (failed_) return;
    fault_ = why;
    failed_ = true;
  }

  // One room's clients, stepped at the game's own rate (or as fast as this thread can).
  void RoomLoop(SoakRoom& room) {
    if (!NewMatch(room)) {
      Fatal("a client could not start (see the log above)");
      return;
    }
    const auto loopStart = Clock::now();
    long frames = 0;
    while (!stop_) {
      for (SoakClient* c : room.clients) Tick(*c);
      ServiceLeaving(room);
      Step(room);
      DropWanted(room);
      Count(room);
      const double limit = START_GRACE + (o_.matchSeconds + END_GRACE) / room.pace + 60;
      if (Since(room.lastProgress) > limit) {
        Say(stderr, "soak: room %s made no progress for %.0f s: hang\n", room.Name().c_str(),
            Since(room.lastProgress));
        Describe(room);
        Fatal("hang");
      }
      if (room.failedStarts > MAX_START_RETRIES) {
        Say(stderr, "soak: room %s could not start a match %d times in a row\n", room.Name().c_str(),
            room.failedStarts);
        Fatal("a room could not start its matches");
        break;
      }
      ++frames;
      room.gameSeconds += FRAME;
      const double wall = Since(loopStart);
      if (wall > 1) room.pace = std::clamp(room.gameSeconds / wall, 0.05, 1.0);
      const auto due =
          loopStart + std::chrono::microseconds(static_cast<long>(static_cast<double>(frames) * FRAME * 1e6));
      if (due > Clock::now()) std::this_thread::sleep_until(due);
      // Behind by more than a second: carry on from now rather than race to catch up.
      else if (Clock::now() - due > std::chrono::seconds(1))
        frames = static_cast<long>(wall / FRAME);
    }
    EndMatch(room);
    while (!room.leaving.empty()) {
      ServiceLeaving(room);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // A fresh runtime for the room's first member, which starts towards the new room; the others get
  // theirs as they begin.
  bool NewMatch(SoakRoom& room) {
    ++room.match;
    room.joinersBegun = room.allPlaying = false;
    room.started = room.lastProgress = Clock::now();
    return MakeClient(*room.clients.front(), room) && Begin(*room.clients.front(), room);
  }

  bool MakeClient(SoakClient& c, const SoakRoom& room) {
    c.subscriptions.clear();
    c.session.reset();
    c.world = std::make_unique<engine::World>();
    c.begun = c.cut = c.refusedFull = false;
    engine::WorldScope scope{*c.world};
    game::ClientOptions options;
    options.headless = true;
    options.inMemoryPreferences = true;
    options.seed = static_cast<unsigned>(c.room * 1000 + c.slot + 1 + 7919 * room.match);
    if (!game::SetUpClient(*c.world, options) || !c.world->LoadScene(c.world->FirstScene())) return false;
    c.world->Step(FRAME);  // the catalogue indexes its maps and rules
    // The game's own timeouts: a cut link is noticed after 10 s of silence, so cuts last longer.
    engine::NetworkService::Get(*c.world).settings().client.faults = c.faults;
    c.notes.clear();
    engine::NetworkService::Get(*c.world).settings().client.debugLog = [this, &c](const std::string& line) {
      c.notes.push_back(Stamp() + " " + line);
      if (c.notes.size() > MAX_NOTES) c.notes.pop_front();
    };
    auto& events = game::SimpleNetworkManager::Shared(*c.world);
    c.subscriptions.push_back(events.onReconnecting.Subscribe([this] { ++totals_.reconnecting; }));
    c.subscriptions.push_back(events.onRejoinedRoom.Subscribe([this] { ++totals_.reconnectsSucceeded; }));
    c.subscriptions.push_back(events.onRoomConnectError.Subscribe([&c](uint16_t code, const std::string&) {
      c.refusedFull = c.refusedFull || code == engine::RoomErrorCode(engine::NetworkRoomError::ServerFull);
    }));
    c.subscriptions.push_back(events.onConnectionError.Subscribe([&c](engine::DisconnectCause cause) {
      c.refusedFull = c.refusedFull || cause == engine::DisconnectCause::ServerFull;
    }));
    c.subscriptions.push_back(
        events.onRejoinFailed.Subscribe([this, &c](uint16_t code, const std::string& message) {
          ++totals_.reconnectsFailed;
          Say(stderr, "soak: %s gave up rejoining (%u): %s\n", c.name.c_str(), static_cast<unsigned>(code),
              message.c_str());
          Tell(c);
        }));
    c.session = std::make_unique<NetworkBotSession>();
    return true;
  }

  bool Begin(SoakClient& c, const SoakRoom& room) {
    NetworkBotSession::Settings s;
    s.host = o_.host;
    s.port = o_.port;
    s.room = room.Name();
    s.map = o_.map;
    s.rule = o_.rule;
    s.bots = o_.bots;
    s.matchSeconds = o_.matchSeconds;
    s.nickname = c.name;
    s.capacity = o_.roomSize + o_.bots;
    std::string badInput;
    if (!c.session->Begin(*c.world, s, badInput)) {
      Say(stderr, "soak: %s\n", badInput.empty() ? "a client has no manager to play with" : badInput.c_str());
      return false;
    }
    c.begun = true;
    return true;
  }

  void Tick(SoakClient& c) {
    if (!c.world) return;
    if (c.cut && Clock::now() >= c.cutUntil) {
      c.cut = false;
      engine::ServiceClient(engine::NetworkService::Get(*c.world)).SetFaults(c.faults);
    }
    engine::WorldScope scope{*c.world};
    c.world->Step(FRAME);
    if (c.begun) c.session->Update();
  }

  void Restart(SoakRoom& room) {
    EndMatch(room);
    if (!NewMatch(room)) Fatal("a client could not start (see the log above)");
  }

  void Step(SoakRoom& room) {
    SoakClient& first = *room.clients.front();
    const Phase firstPhase = first.session->phase();
    // The others look for the room once it is there and playing.
    if (!room.joinersBegun &&
        (firstPhase == Phase::Playing || firstPhase == Phase::Ended || firstPhase == Phase::Eliminated)) {
      int begun = 0;
      for (SoakClient* c : room.clients) {
        if (c->begun || begun == BEGINS_PER_FRAME) continue;
        if (!MakeClient(*c, room) || !Begin(*c, room)) return Fatal("a client could not begin");
        ++begun;
      }
      room.joinersBegun =
          std::all_of(room.clients.begin(), room.clients.end(), [](const SoakClient* c) { return c->begun; });
      room.lastProgress = Clock::now();
    }
    int playing = 0, ended = 0;
    std::vector<SoakClient*> failed;
    for (SoakClient* c : room.clients) {
      if (!c->begun) continue;
      const Phase p = c->session->phase();
      playing += p == Phase::Playing;
      // Out of the match by its rule (dead with no respawn): its part of the match is over.
      ended += p == Phase::Ended || p == Phase::Eliminated;
      if (p == Phase::Failed) failed.push_back(c);
    }
    const int members = static_cast<int>(room.clients.size());
    if (!room.allPlaying && room.joinersBegun && playing + ended == members) {
      room.allPlaying = true;
      room.failedStarts = 0;
      room.refusedSince.reset();
      room.lastProgress = Clock::now();
    }
    if (!failed.empty() && !room.allPlaying &&
        std::all_of(failed.begin(), failed.end(), [](const SoakClient* c) { return c->refusedFull; })) {
      // The server is full for now (a busy machine slows it down as well): no fault of the room's.
      if (!room.refusedAt) {
        room.refusedAt = Clock::now();
        if (!room.refusedSince) room.refusedSince = room.refusedAt;
        for (SoakClient* c : failed)
          Say(stderr, "soak: %s could not start match %d: %s; starting it again in %.0f s\n", c->name.c_str(),
              room.match, c->session->failure().c_str(), REFUSED_PAUSE);
      }
      if (Since(*room.refusedSince) > MAX_REFUSED_SECONDS) {
        Say(stderr, "soak: room %s was refused by the server for %.0f s in a row\n", room.Name().c_str(),
            Since(*room.refusedSince));
        return Fatal("the server refused a room's matches");
      }
      if (Since(*room.refusedAt) < REFUSED_PAUSE) return;
      ++totals_.startsRefused;
      room.refusedAt.reset();
      return Restart(room);
    }
    if (!failed.empty() && !room.allPlaying) {
      // Nobody lost a match that had not started: the room starts it again, under a new name.
      room.refusedSince.reset();
      ++totals_.startsRetried;
      ++room.failedStarts;
      for (SoakClient* c : failed) {
        Say(stderr, "soak: %s could not start match %d: %s; starting it again\n", c->name.c_str(), room.match,
            c->session->failure().c_str());
        Tell(*c);
      }
      return Restart(room);
    }
    if (!failed.empty()) return Lose(room, "a member dropped out of it");
    if (room.allPlaying && ended == members) {
      ++totals_.matchesFinished;
      return Restart(room);
    }
    if (room.allPlaying && Since(room.lastProgress) > (o_.matchSeconds + END_GRACE) / room.pace)
      return Lose(room, "it did not end in time");
    if (!room.allPlaying && Since(room.started) > START_GRACE) {
      ++totals_.startsRetried;
      ++room.failedStarts;
      Say(stderr, "soak: room %s did not start within %.0f s; starting it again\n", room.Name().c_str(),
          START_GRACE);
      Describe(room);
      Restart(room);
    }
  }

  // Every member leaves the server. Its runtime stays a moment longer so that the goodbye is sent
  // again should the loss take it, as it would be by a game that goes back to its menu; a goodbye lost
  // for good leaves the server holding the member's slot through the grace period.
  void EndMatch(SoakRoom& room) {
    for (SoakClient* c : room.clients) {
      c->subscriptions.clear();
      if (c->begun) {
        c->session->Leave();
        room.leaving.push_back(
            Leaving{std::move(c->world), std::move(c->session), Clock::now() + GOODBYE_TIME});
      }
      c->session.reset();
      c->world.reset();
      c->begun = false;
    }
  }

  // Services the clients that have left, until their goodbyes had their time.
  static void ServiceLeaving(SoakRoom& room) {
    const auto now = Clock::now();
    std::erase_if(room.leaving, [now](const Leaving& l) { return now >= l.until; });
    for (Leaving& l : room.leaving) {
      engine::WorldScope scope{*l.world};
      engine::ServiceClient(engine::NetworkService::Get(*l.world)).Service();
    }
  }

  void Describe(SoakRoom& room) {
    for (SoakClient* c : room.clients) {
      if (!c->world || !c->session) continue;
      engine::NetworkService& net = engine::NetworkService::Get(*c->world);
      const std::string why = c->session->failure();
      Say(stderr, "soak:   %s %s (%s, actor %d%s%s)%s%s\n", c->name.c_str(), PhaseName(c->session->phase()),
          engine::ClientStateName(net.State()), net.LocalActorNumber(),
          net.IsMasterClient() ? ", master client" : "", c->cut ? ", cut off" : "", why.empty() ? "" : ": ",
          why.c_str());
      if (c->session->phase() == Phase::Failed) Tell(*c);
    }
  }

  void Lose(SoakRoom& room, const char* why) {
    ++totals_.matchesLost;
    Say(stderr, "soak: match %d of room %d (%s) lost: %s\n", room.match, room.index + 1, room.Name().c_str(),
        why);
    Describe(room);
    Restart(room);
  }

  // Cuts the link of the clients the main thread asked this room for, at whatever moment they are in:
  // in the lobby (no room to come back to: the client fails and the room starts its match again), in a
  // room before they play (joining, loading the match, waiting for their character) or playing.
  void DropWanted(SoakRoom& room) {
    if (room.dropsWanted == 0) return;
    std::vector<SoakClient*> candidates;
    for (SoakClient* c : room.clients) {
      if (!c->world || !c->begun || c->cut) continue;
      const Phase p = c->session->phase();
      if (p == Phase::Connecting || p == Phase::FindingRoom || p == Phase::Starting || p == Phase::Playing)
        candidates.push_back(c);
    }
    if (candidates.empty()) return;  // between matches; the drop waits for the next one
    std::shuffle(candidates.begin(), candidates.end(), room.random);
    while (room.dropsWanted > 0 && !candidates.empty()) {
      SoakClient& c = *candidates.back();
      candidates.pop_back();
      --room.dropsWanted;
      engine::NetworkService& net = engine::NetworkService::Get(*c.world);
      roomnet::FaultConfig off = c.faults;
      off.dropRate = 1.0;
      engine::ServiceClient(net).SetFaults(off);
      c.cut = true;
      c.cutUntil = Clock::now() + std::chrono::milliseconds(static_cast<int>(o_.cutSeconds * 1000));
      ++totals_.drops;
      if (!net.InRoom())
        ++totals_.dropsInLobby;
      else if (c.session->phase() == Phase::Starting)
        ++totals_.dropsStarting;
    }
  }

  void Count(SoakRoom& room) {
    int playing = 0, starting = 0, away = 0;
    for (SoakClient* c : room.clients) {
      if (!c->world || !c->session) continue;
      const Phase p = c->session->phase();
      playing += p == Phase::Playing;
      starting += p == Phase::Connecting || p == Phase::FindingRoom || p == Phase::Starting;
      away += engine::NetworkService::Get(*c->world).IsReconnecting();
    }
    room.playing = playing;
    room.starting = starting;
    room.reconnecting = away;
  }

  void Progress() {
    int playing = 0, starting = 0, away = 0;
    double slowest = 1.0;
    for (auto& room : rooms_) {
      playing += room->playing;
      starting += room->starting;
      away += room->reconnecting;
      slowest = std::min<double>(slowest, room->pace);
    }
    const std::optional<long> kb = server_ ? server_->ResidentKb() : std::nullopt;
    const double load = ServerProcessStat::MachineLoad().value_or(-1);
    if (load >= 0) {
      lowestLoad_ = std::min(lowestLoad_, load);
      highestLoad_ = std::max(highestLoad_, load);
    }
    Say(stdout,
        "soak: %4.0f s  clients %d playing, %d starting, %d reconnecting  game pace %.2fx  machine load "
        "%.1f\n",
        Since(start_), playing, starting, away, slowest, load);
    Say(stdout,
        "soak: %4.0f s  matches %d finished, %d lost  drops %d (%d in the lobby, %d starting)  reconnects %d "
        "ok, %d failed (of %d)  server %.1f MB\n",
        Since(start_), totals_.matchesFinished.load(), totals_.matchesLost.load(), totals_.drops.load(),
        totals_.dropsInLobby.load(), totals_.dropsStarting.load(), totals_.reconnectsSucceeded.load(),
        totals_.reconnectsFailed.load(), totals_.reconnecting.load(),
        kb ? static_cast<double>(*kb) / 1024.0 : -1.0);
  }

  int Report(const char* fault) {
    Progress();
    std::printf(
        "soak: %d starts retried (a client failed before its match began), %d refused by the server's "
        "admission and started again after a pause\n",
        totals_.startsRetried.load(), totals_.startsRefused.load());
    if (highestLoad_ >= 0)
      std::printf("soak: machine load between %.1f and %.1f (one-minute average, %u cores)\n", lowestLoad_,
                  highestLoad_, std::thread::hardware_concurrency());
    // A line a minute, each with that minute's samples, so that a slow climb shows as it goes.
    std::printf("soak: server memory over time (resident MB, every 10 s):\n");
    for (size_t i = 0; i < memory_.size(); i += 6) {
      std::printf("soak:   minute %2zu:", i / 6 + 1);
      for (size_t j = i; j < std::min(i + 6, memory_.size()); ++j)
        std::printf(" %5.1f", static_cast<double>(memory_[j].second) / 1024.0);
      std::printf("\n");
    }
    bool growing = false;
    if (memory_.size() >= 6) {
      // Past the first minute the server has all its rooms and members; after that it should stay flat.
      const long settled = memory_[std::min<size_t>(6, memory_.size() - 1)].second;
      const long last = memory_.back().second;
      growing = settled > 0 && last > settled + std::max<long>(settled / 4, 8 * 1024);
      std::printf("soak: server memory %s (%.1f MB after the first minute, %.1f MB at the end)\n",
                  growing ? "GREW" : "flat", static_cast<double>(settled) / 1024.0,
                  static_cast<double>(last) / 1024.0);
    }
    std::fflush(stdout);
    if (fault) {
      std::fprintf(stderr, "soak: FAILED: %s\n", fault);
      return 1;
    }
    const int lost = totals_.matchesLost, failed = totals_.reconnectsFailed,
              finished = totals_.matchesFinished;
    if (lost > 0 || failed > 0 || growing || finished == 0) {
      std::fprintf(stderr, "soak: FAILED: %d matches lost, %d reconnects failed%s%s\n", lost, failed,
                   growing ? ", server memory grew" : "", finished == 0 ? ", no match finished" : "");
      return 1;
    }
    std::printf("soak: passed\n");
    return 0;
  }

  Options o_;
  std::optional<ServerProcessStat> server_;
  Clock::time_point start_{};
  Totals totals_;
  std::vector<std::unique_ptr<SoakClient>> clients_;
  std::vector<std::unique_ptr<SoakRoom>> rooms_;
  std::vector<std::pair<double, long>> memory_;
  double lowestLoad_ = 1e9, highestLoad_ = -1;  // at the progress lines
  std::atomic<bool> stop_{false}, failed_{false};
  std::mutex faultMutex_;
  std::string fault_;
};

bool ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](double& out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      out = std::strtod(argv[++i], &end);
      return end && *end == '\0';
    };
    double v = 0;
    if (a == "--help" || a == "-h") {
      std::printf(
          "arena_soak [--host H] [--port P] [--server-pid PID] [--seconds S] [--rooms N] [--room-size N]\n"
          "           [--loss 0..1] [--delay-ms MS] [--drops-per-minute N] [--cut-seconds S]\n"
          "           [--match-seconds S] [--map MAP] [--rule RULE] [--bots N]\n");
      std::exit(0);
    } else if ((a == "--host" || a == "--map" || a == "--rule") && i + 1 < argc) {
      (a == "--host" ? o.host : a == "--map" ? o.map : o.rule) = argv[++i];
    } else if (!value(v)) {
      std::fprintf(stderr, "arena_soak: %s needs a number (see --help)\n", a.c_str());
      return false;
    } else if (a == "--port" && v > 0 && v < 65536) {
      o.port = static_cast<uint16_t>(v);
    } else if (a == "--server-pid" && v >= 0) {
      o.serverPid = static_cast<int>(v);
    } else if (a == "--seconds" && v > 0) {
      o.seconds = v;
    } else if (a == "--rooms" && v >= 1) {
      o.rooms = static_cast<int>(v);
    } else if (a == "--room-size" && v >= 2 && v <= 64) {
      o.roomSize = static_cast<int>(v);
    } else if (a == "--loss" && v >= 0 && v < 1) {
      o.loss = v;
    } else if (a == "--delay-ms" && v >= 0) {
      o.delayMs = static_cast<uint32_t>(v);
    } else if (a == "--drops-per-minute" && v >= 0) {
      o.dropsPerMinute = static_cast<int>(v);
    } else if (a == "--cut-seconds" && v > 0) {
      o.cutSeconds = v;
    } else if (a == "--match-seconds" && v >= 5) {
      o.matchSeconds = v;
    } else if (a == "--bots" && v >= 0 && v <= 32) {
      o.bots = static_cast<int>(v);
    } else {
      std::fprintf(stderr, "arena_soak: bad option or value %s (see --help)\n", a.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, o)) return 2;
  // A hundred clients say the same things; the run's own lines and the warnings are what matter.
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
  return Soak(o).Run();
}
