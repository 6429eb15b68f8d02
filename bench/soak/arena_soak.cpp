// A soak run against a running arena-server: bot clients in rooms play timed matches over and over
// through injected loss and delay, and a few of them lose their link every minute and must come back
// by themselves. scripts/soak starts the server and this driver.
//
// A match: a room of `--room-size` bots (the first creates it, the others join); once all are in,
// the master announces the match in a room property, everyone streams a transform at 10 Hz and sends
// a reliable call every second, and the master ends the match after `--match-seconds` with another
// property. Every bot must see the end; then all leave and the room's next match starts in a new
// room. A match that does not end within three times its length is lost. Dropped bots hear nothing
// for `--cut-seconds` (the fault switch at 100 % loss) and must rejoin within the room's grace period.
//
// Progress every 30 s and a final report: matches finished and lost, reconnects succeeded and failed,
// the server's resident memory over time. Exit code 1 when the server died, a room stalled (hang), a
// match was lost, a reconnect failed or the server's memory kept growing; 2 for a bad command line.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "roomnet/client/Client.h"

namespace {

using namespace roomnet;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string host = "127.0.0.1";
  uint16_t port = 5055;
  int serverPid = 0;
  double seconds = 600;
  int rooms = 10, roomSize = 10;
  double loss = 0.2;
  uint32_t delayMs = 100;
  int dropsPerMinute = 3;
  double cutSeconds = 3;
  double matchSeconds = 40;
};

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

long ResidentKb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

struct Totals {
  int matchesFinished = 0, matchesLost = 0, reconnectsSucceeded = 0, reconnectsFailed = 0, drops = 0;
};

// One bot: a client and what it has seen of the current match.
struct Bot : ClientListener {
  std::unique_ptr<Client> client;
  Totals* totals = nullptr;
  std::string name;
  bool sawEnd = false, reconnecting = false, cut = false;
  Clock::time_point cutUntil{}, nextStream{}, nextCall{}, nextTry{};
  int32_t view = 0;
  FaultConfig faults;

  void OnReconnecting(DisconnectCause) override { reconnecting = true; }
  void OnRejoinedRoom() override {
    reconnecting = false;
    ++totals->reconnectsSucceeded;
  }
  void OnRejoinFailed(uint16_t code, const std::string& message) override {
    reconnecting = false;
    ++totals->reconnectsFailed;
    std::fprintf(stderr, "soak: %s gave up rejoining (%u): %s\n", name.c_str(), code, message.c_str());
  }
  void OnRoomPropertiesUpdate(const Table& changed) override {
    if (TableGet(changed, "state").AsString() == "ended") sawEnd = true;
  }
};

struct Room {
  int index = 0, match = 0;
  std::vector<Bot*> bots;
  bool createSent = false;
  enum class Phase { Gathering, Playing, Ending, Leaving } phase = Phase::Gathering;
  Clock::time_point phaseStarted = Clock::now(), matchStarted{}, lastProgress = Clock::now();
  std::string name;
};

class Soak {
 public:
  explicit Soak(Options o) : o_(std::move(o)), random_(7) {}

  int Run() {
    const auto start = Clock::now();
    for (int r = 0; r < o_.rooms; ++r) {
      auto room = std::make_unique<Room>();
      room->index = r;
      for (int b = 0; b < o_.roomSize; ++b) {
        auto bot = std::make_unique<Bot>();
        bot->name = "bot-" + std::to_string(r) + "-" + std::to_string(b);
        bot->totals = &totals_;
        ClientSettings s;
        s.userId = bot->name;
        s.nickname = bot->name;
        // A cut link is noticed within a few seconds, and attempts to come back are short.
        s.timeoutMs = 3000;
        s.connectTimeoutMs = 3000;
        s.pingIntervalMs = 250;
        s.faults.dropRate = o_.loss;
        s.faults.delayMs = o_.delayMs;
        s.faults.seed = static_cast<uint32_t>(r * 100 + b + 1);
        bot->faults = s.faults;
        bot->client = std::make_unique<Client>(s);
        bot->client->AddListener(bot.get());
        // Connections are opened a few at a time, as players arrive.
        bot->nextTry = start + std::chrono::milliseconds(40 * static_cast<int>(bots_.size()));
        room->bots.push_back(bot.get());
        bots_.push_back(std::move(bot));
      }
      rooms_.push_back(std::move(room));
    }
    for (auto& room : rooms_) StartMatch(*room);

    auto nextReport = Clock::now() + std::chrono::seconds(30);
    auto nextMemory = Clock::now();
    auto nextDrops = Clock::now() + std::chrono::seconds(20);
    while (Since(start) < o_.seconds) {
      for (auto& bot : bots_) Tick(*bot);
      for (auto& room : rooms_) {
        Step(*room);
        if (Since(room->lastProgress) > 3 * o_.matchSeconds + 60) {
          std::fprintf(stderr, "soak: room %d made no progress for %.0f s (phase %d): hang\n", room->index,
                       Since(room->lastProgress), static_cast<int>(room->phase));
          return Report(start, "hang");
        }
      }
      if (o_.serverPid && kill(o_.serverPid, 0) != 0) return Report(start, "the server died");
      if (Clock::now() >= nextMemory && o_.serverPid) {
        memory_.emplace_back(Since(start), ResidentKb(o_.serverPid));
        nextMemory += std::chrono::seconds(10);
      }
      if (Clock::now() >= nextDrops) {
        DropSome();
        nextDrops += std::chrono::seconds(60);
      }
      if (Clock::now() >= nextReport) {
        Progress(start);
        nextReport += std::chrono::seconds(30);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Report(start, nullptr);
  }

 private:
  void StartMatch(Room& room) {
    ++room.match;
    room.name = "soak-" + std::to_string(room.index) + "-" + std::to_string(room.match);
    room.phase = Room::Phase::Gathering;
    room.createSent = false;
    room.phaseStarted = Clock::now();
    for (Bot* b : room.bots) {
      b->sawEnd = false;
      b->view = 0;
    }
  }

  // Keeps each bot connected and in its room, streams and calls while a match runs.
  void Tick(Bot& bot) {
    Client& c = *bot.client;
    if (bot.cut && Clock::now() >= bot.cutUntil) {
      bot.cut = false;
      c.SetFaults(bot.faults);
    }
    c.Service();
    if (c.State() == ClientState::Disconnected && Clock::now() >= bot.nextTry) {
      c.ConnectToMaster(o_.host, o_.port);
      bot.nextTry = Clock::now() + std::chrono::seconds(1);
    }
    if (!c.InRoom() || Clock::now() < bot.nextStream) return;
    bot.nextStream = Clock::now() + std::chrono::milliseconds(100);
    if (bot.view && c.IsMine(bot.view)) {
      const float t = static_cast<float>(Since(Clock::time_point{}));
      c.SendStream(bot.view, {Value(roomnet::Vec3{t, 0, 0})});
    }
    if (Clock::now() >= bot.nextCall) {
      bot.nextCall = Clock::now() + std::chrono::seconds(1);
      if (bot.view) c.SendRpc(bot.view, "RpcHeartbeat", RpcTarget::Others, {Value(int32_t{1})});
    }
  }

  void Step(Room& room) {
    Bot& host = *room.bots.front();
    switch (room.phase) {
      case Room::Phase::Gathering: {
        // The host opens the room; the others follow once it exists.
        Client& h = *host.client;
        if (!room.createSent && h.State() == ClientState::ConnectedToMaster) {
          RoomOptions options;
          options.maxPlayers = o_.roomSize;
          room.createSent = h.CreateRoom(room.name, options);
        }
        const bool hostIn = h.InRoom() && h.CurrentRoom() && h.CurrentRoom()->name == room.name;
        // A refused or lost creation starts over under a new name.
        if (room.createSent && !hostIn && h.State() == ClientState::ConnectedToMaster &&
            Since(room.phaseStarted) > 10) {
          StartMatch(room);
          return;
        }
        if (!hostIn) return;
        for (Bot* b : room.bots) {
          Client& c = *b->client;
          if (b == &host || c.State() != ClientState::ConnectedToMaster || Clock::now() < b->nextTry)
            continue;
          c.JoinRoom(room.name);
          b->nextTry = Clock::now() + std::chrono::milliseconds(500);
        }
        for (Bot* b : room.bots) {
          if (!b->client->InRoom()) return;
        }
        if (h.CurrentRoom()->PlayerCount() < o_.roomSize) return;
        for (Bot* b : room.bots) {
          if (auto id = b->client->Instantiate("SoakBot", {}, {})) b->view = *id;
        }
        h.SetRoomProperties(
            {{"state", Value(std::string("playing"))}, {"match", Value(int32_t{room.match})}});
        room.phase = Room::Phase::Playing;
        room.matchStarted = room.phaseStarted = room.lastProgress = Clock::now();
        return;
      }
      case Room::Phase::Playing: {
        if (Since(room.matchStarted) > 3 * o_.matchSeconds) return Lose(room, "did not end in time");
        if (Since(room.matchStarted) < o_.matchSeconds) return;
        // The master ends it, whoever that is now (the first may be reconnecting).
        for (Bot* b : room.bots) {
          if (b->client->IsMasterClient()) {
            b->client->SetRoomProperties({{"state", Value(std::string("ended"))}});
            room.phase = Room::Phase::Ending;
            room.phaseStarted = room.lastProgress = Clock::now();
            return;
          }
        }
        return;
      }
      case Room::Phase::Ending: {
        if (Since(room.matchStarted) > 3 * o_.matchSeconds) return Lose(room, "not every bot saw the end");
        // A master that dropped right after ending the match may have lost the role before its write
        // came through again (the room then refuses it): whoever leads now ends it, as a game's rule would.
        if (Since(room.phaseStarted) > 5) {
          for (Bot* b : room.bots) {
            Client& c = *b->client;
            if (!c.IsMasterClient() || !c.CurrentRoom()) continue;
            if (TableGet(c.CurrentRoom()->properties, "state").AsString() != "ended")
              c.SetRoomProperties({{"state", Value(std::string("ended"))}});
            room.phaseStarted = Clock::now();
          }
        }
        for (Bot* b : room.bots) {
          if (!b->sawEnd) return;
        }
        ++totals_.matchesFinished;
        for (Bot* b : room.bots) b->client->LeaveRoom();
        room.phase = Room::Phase::Leaving;
        room.phaseStarted = room.lastProgress = Clock::now();
        return;
      }
      case Room::Phase::Leaving: {
        for (Bot* b : room.bots) {
          const ClientState s = b->client->State();
          if (s == ClientState::Reconnecting || s == ClientState::Joined) b->client->LeaveRoom();
          if (b->client->InRoom() || s == ClientState::Leaving || s == ClientState::Reconnecting) return;
        }
        room.lastProgress = Clock::now();
        StartMatch(room);
        return;
      }
    }
  }

  void Lose(Room& room, const char* why) {
    ++totals_.matchesLost;
    std::fprintf(stderr, "soak: match %d of room %d lost: %s\n", room.match, room.index, why);
    // Who missed it, and where each stood, for finding out why.
    for (Bot* b : room.bots) {
      if (b->sawEnd) continue;
      const Client& c = *b->client;
      const JoinedRoom* in = c.CurrentRoom();
      std::fprintf(stderr, "soak:   %s did not see the end: %s, room %s, actor %d, master %d%s\n",
                   b->name.c_str(), StateName(c.State()), in ? in->name.c_str() : "-", c.LocalActorNumber(),
                   in ? in->masterClientActor : 0, b->cut ? ", cut off" : "");
    }
    for (Bot* b : room.bots) {
      if (b->client->InRoom()) b->client->LeaveRoom();
    }
    room.phase = Room::Phase::Leaving;
    room.phaseStarted = Clock::now();
  }

  // A few bots in running matches lose their link for a while.
  void DropSome() {
    std::vector<Bot*> candidates;
    for (auto& room : rooms_) {
      if (room->phase != Room::Phase::Playing) continue;
      for (Bot* b : room->bots) {
        if (b->client->InRoom() && !b->cut) candidates.push_back(b);
      }
    }
    std::shuffle(candidates.begin(), candidates.end(), random_);
    const int n = std::min<int>(o_.dropsPerMinute, static_cast<int>(candidates.size()));
    for (int i = 0; i < n; ++i) {
      Bot* b = candidates[static_cast<size_t>(i)];
      FaultConfig off = b->faults;
      off.dropRate = 1.0;
      b->client->SetFaults(off);
      b->cut = true;
      b->cutUntil = Clock::now() + std::chrono::milliseconds(static_cast<int>(o_.cutSeconds * 1000));
      ++totals_.drops;
    }
  }

  void Progress(Clock::time_point start) {
    const long kb = o_.serverPid ? ResidentKb(o_.serverPid) : -1;
    int inRoom = 0, away = 0, out = 0;
    for (auto& b : bots_) {
      const ClientState st = b->client->State();
      inRoom += st == ClientState::Joined ? 1 : 0;
      away += st == ClientState::Reconnecting ? 1 : 0;
      out += st == ClientState::Disconnected || st == ClientState::ConnectingToMaster ? 1 : 0;
    }
    std::printf("soak: %4.0f s  bots %d in rooms, %d reconnecting, %d not connected\n", Since(start), inRoom,
                away, out);
    std::printf(
        "soak: %4.0f s  matches %d finished, %d lost  drops %d  reconnects %d ok, %d failed  server %.1f "
        "MB\n",
        Since(start), totals_.matchesFinished, totals_.matchesLost, totals_.drops,
        totals_.reconnectsSucceeded, totals_.reconnectsFailed, kb / 1024.0);
    std::fflush(stdout);
  }

  int Report(Clock::time_point start, const char* fault) {
    Progress(start);
    std::printf("soak: server memory over time (s: MB):");
    for (const auto& [t, kb] : memory_) std::printf(" %.0f:%.1f", t, kb / 1024.0);
    std::printf("\n");
    bool growing = false;
    if (memory_.size() >= 6) {
      // Past the first minute the server has all its rooms and members; after that it should stay flat.
      const long settled = memory_[std::min<size_t>(6, memory_.size() - 1)].second;
      const long last = memory_.back().second;
      growing = settled > 0 && last > settled + std::max<long>(settled / 4, 8 * 1024);
      std::printf("soak: server memory %s (%.1f MB after the first minute, %.1f MB at the end)\n",
                  growing ? "GREW" : "flat", settled / 1024.0, last / 1024.0);
    }
    std::fflush(stdout);
    if (fault) {
      std::fprintf(stderr, "soak: FAILED: %s\n", fault);
      return 1;
    }
    if (totals_.matchesLost > 0 || totals_.reconnectsFailed > 0 || growing || totals_.matchesFinished == 0) {
      std::fprintf(stderr, "soak: FAILED: %d matches lost, %d reconnects failed%s%s\n", totals_.matchesLost,
                   totals_.reconnectsFailed, growing ? ", server memory grew" : "",
                   totals_.matchesFinished == 0 ? ", no match finished" : "");
      return 1;
    }
    std::printf("soak: passed\n");
    return 0;
  }

  Options o_;
  std::mt19937 random_;
  Totals totals_;
  std::vector<std::unique_ptr<Bot>> bots_;
  std::vector<std::unique_ptr<Room>> rooms_;
  std::vector<std::pair<double, long>> memory_;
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
          "           [--loss 0..1] [--delay-ms MS] [--drops-per-minute N] [--cut-seconds S] "
          "[--match-seconds S]\n");
      std::exit(0);
    } else if (a == "--host" && i + 1 < argc) {
      o.host = argv[++i];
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
    } else if (a == "--room-size" && v >= 2) {
      o.roomSize = static_cast<int>(v);
    } else if (a == "--loss" && v >= 0 && v < 1) {
      o.loss = v;
    } else if (a == "--delay-ms" && v >= 0) {
      o.delayMs = static_cast<uint32_t>(v);
    } else if (a == "--drops-per-minute" && v >= 0) {
      o.dropsPerMinute = static_cast<int>(v);
    } else if (a == "--cut-seconds" && v > 0) {
      o.cutSeconds = v;
    } else if (a == "--match-seconds" && v > 0) {
      o.matchSeconds = v;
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
  return Soak(o).Run();
}
