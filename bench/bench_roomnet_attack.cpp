// The room service under attack, as a hostile client or a flood of them would try it. Each run starts
// two real arena-server processes on loopback: one attacked, one left alone beside it, each with a
// well-behaved client pinging it every 10 ms. Reported per attack: both clients' round trips (p50, p99,
// max, in ms) and the attacked server's memory (resident and peak, MB), plus what the attack achieved.
//
//   bench_roomnet_attack                              every attack, 6 s each
//   ARENA_BENCH_SECONDS=10 bench_roomnet_attack --benchmark_filter=Storm
//   ARENA_BENCH_SERVER=/path/to/arena-server bench_roomnet_attack     another build's server, to compare
// Attackers use the loopback addresses 127.0.0.2 and up, so per-address limits apply to them and not
// to the pinging clients on 127.0.0.1. Numbers are only comparable on an otherwise idle machine.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "roomnet/protocol/Codes.h"
#include "roomnet/protocol/Transport.h"
#include "roomnet/protocol/Wire.h"

extern char** environ;

namespace {

using namespace roomnet;
using Clock = std::chrono::steady_clock;

double Seconds() {
  const char* s = std::getenv("ARENA_BENCH_SECONDS");
  return s ? std::max(1.0, std::atof(s)) : 6.0;
}

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// A real arena-server, its port read from its first log line.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* other = std::getenv("ARENA_BENCH_SERVER");
    args.insert(args.begin(), other && *other ? other : ARENA_BINARY_DIR "/apps/server/arena-server");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    fd_ = out[0];
    fcntl(fd_, F_SETFL, O_NONBLOCK);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    std::smatch m;
    while (Clock::now() < deadline) {
      Read();
      if (std::regex_search(output_, m, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)"))) {
        port = static_cast<uint16_t>(std::stoi(m[1]));
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  // Keeps the pipe drained (the server logs every connection).
  void Read() {
    char buf[65536];
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0) {
      if (output_.size() < 4096) output_.append(buf, static_cast<size_t>(n));
    }
  }
  // Resident and peak resident memory in MB.
  std::pair<double, double> MemoryMb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    double rss = 0, hwm = 0;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmRSS:", 0) == 0) rss = std::atof(line.c_str() + 6) / 1024.0;
      if (line.rfind("VmHWM:", 0) == 0) hwm = std::atof(line.c_str() + 6) / 1024.0;
    }
    return {rss, hwm};
  }
  uint16_t port = 0;

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string output_;
};

// A protocol peer over our transport: says Hello, sends what it is told, counts what comes back.
class Peer {
 public:
  Peer(uint16_t port, const std::string& name, const std::string& bind = "") : name_(name) {
    TransportOptions o;
    o.bindHost = bind;
    o.maxPeers = 2;
    transport.Open(o, nullptr);
    peer_ = transport.Connect("127.0.0.1", port, nullptr);
  }
  template <class M>
  void Send(const M& m) {
    std::vector<uint8_t> bytes;
    if (Encode(m, bytes)) transport.Queue(peer_, M::CHANNEL, bytes);
  }
  // Takes in what arrived; onMessage sees each decoded message.
  template <class F>
  void Service(F&& onMessage) {
    TransportEvent e;
    while (transport.Poll(e, 0)) {
      if (e.type == TransportEvent::Type::Connected) {
        Hello h;
        h.appId = "arena";
        h.userId = "bench-" + name_;
        h.nickname = name_;
        Send(h);
      } else if (e.type == TransportEvent::Type::Disconnected) {
        connected = false;
      } else {
        size_t offset = 0;
        AnyMessage m;
        while (true) {
          const DecodeStatus s = DecodeNext(e.bytes, offset, Sender::Server, m);
          if (s == DecodeStatus::End || s == DecodeStatus::Broken) break;
          if (s != DecodeStatus::Ok) continue;
          if (std::holds_alternative<Welcome>(m)) connected = true;
          onMessage(m);
        }
      }
    }
    transport.Flush();
  }
  void Service() {
    Service([](const AnyMessage&) {});
  }
  bool WaitWelcome(int ms = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!connected && Clock::now() < deadline) {
      Service();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return connected;
  }
  Transport transport;
  bool connected = false;

 private:
  std::string name_;
  PeerId peer_ = 0;
};

// The well-behaved client: pings every 10 ms and keeps each round trip.
class Pinger {
 public:
  explicit Pinger(uint16_t port) : peer_(port, "pinger-" + std::to_string(port)) {}
  bool Connect() { return peer_.WaitWelcome(); }
  void Tick() {
    const int64_t now = NowUs();
    if (now >= nextUs_) {
      nextUs_ = now + 10000;
      Ping p;
      p.clientTime = ++sequence_;
      sent_[sequence_] = now;
      peer_.Send(p);
    }
    peer_.Service([&](const AnyMessage& m) {
      if (auto* pong = std::get_if<Pong>(&m)) {
        auto it = sent_.find(pong->clientTime);
        if (it != sent_.end()) {
          if (recording) rtts_.push_back(static_cast<double>(NowUs() - it->second) / 1000.0);
          sent_.erase(it);
        }
      }
    });
  }
  // Pings still unanswered count as lasting until now.
  void Finish() {
    const int64_t now = NowUs();
    for (auto& [seq, at] : sent_)
      if (now - at > 1000000) rtts_.push_back(static_cast<double>(now - at) / 1000.0);
    std::sort(rtts_.begin(), rtts_.end());
  }
  double Percentile(double p) const {
    if (rtts_.empty()) return -1;
    return rtts_[std::min(rtts_.size() - 1, static_cast<size_t>(p * static_cast<double>(rtts_.size())))];
  }
  bool recording = false;

 private:
  Peer peer_;
  uint32_t sequence_ = 0;
  int64_t nextUs_ = 0;
  std::map<uint32_t, int64_t> sent_;
  std::vector<double> rtts_;
};

std::string Attacker(int i) {
  return "127.0.0." + std::to_string(2 + i % 250);
}

// Runs `attack` on its own thread against the first server while both pingers measure; the attack
// gets the port and a stop flag. Reports round trips and the attacked server's memory.
template <class Attack>
void Measure(benchmark::State& state, Attack&& attack, const std::vector<std::string>& extraArgs = {}) {
  std::vector<std::string> args = {"--port", "0"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  ServerProcess attacked(args), control({"--port", "0"});
  if (!attacked.port || !control.port) return state.SkipWithError("arena-server did not start");
  Pinger victim(attacked.port), beside(control.port);
  if (!victim.Connect() || !beside.Connect())
    return state.SkipWithError("the pinging clients did not connect");
  const double startRss = attacked.MemoryMb().first;
  std::atomic<bool> stop{false};
  for (auto _ : state) {
    victim.recording = beside.recording = true;
    std::thread t([&] { attack(attacked.port, stop); });
    const auto end = Clock::now() + std::chrono::duration<double>(Seconds());
    double peak = 0;
    auto nextSample = Clock::now();
    while (Clock::now() < end) {
      victim.Tick();
      beside.Tick();
      attacked.Read();
      control.Read();
      if (Clock::now() >= nextSample) {
        nextSample += std::chrono::milliseconds(20);
        peak = std::max(peak, attacked.MemoryMb().first);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    stop = true;
    t.join();
    victim.Finish();
    beside.Finish();
    state.counters["rtt_p50_ms"] = victim.Percentile(0.5);
    state.counters["rtt_p99_ms"] = victim.Percentile(0.99);
    state.counters["rtt_max_ms"] = victim.Percentile(1.0);
    state.counters["beside_p50_ms"] = beside.Percentile(0.5);
    state.counters["beside_p99_ms"] = beside.Percentile(0.99);
    state.counters["rss_start_mb"] = startRss;
    state.counters["rss_peak_mb"] = peak;
    // After the attack stopped and its connections are gone (rooms closed).
    const auto settle = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < settle) {
      victim.Tick();
      attacked.Read();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.counters["rss_after_mb"] = attacked.MemoryMb().first;
  }
}

void Quiet(benchmark::State& state) {
  Measure(state, [](uint16_t, std::atomic<bool>& stop) {
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
}

void Datagrams(benchmark::State& state, bool empty, int perSecond) {
  uint64_t sentCount = 0;
  Measure(state, [&](uint16_t port, std::atomic<bool>& stop) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    std::mt19937 random(7);
    uint8_t garbage[1200];
    const int64_t start = NowUs();
    while (!stop) {
      const int64_t due = perSecond > 0 ? (NowUs() - start) * perSecond / 1000000 : INT64_MAX;
      for (int burst = 0; burst < 64 && static_cast<int64_t>(sentCount) < due; ++burst) {
        size_t size = 0;
        if (!empty) {
          size = 1 + random() % sizeof garbage;
          for (size_t i = 0; i < size; ++i) garbage[i] = static_cast<uint8_t>(random());
        }
        sendto(fd, garbage, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ++sentCount;
      }
      if (perSecond > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    close(fd);
  });
  state.counters["datagrams_per_s"] = static_cast<double>(sentCount) / Seconds();
}

void EmptyDatagrams(benchmark::State& state) {
  Datagrams(state, true, 2000);
}
void GarbageFlood(benchmark::State& state) {
  Datagrams(state, false, 0);
}

// Bare ENet connections from many addresses, `perAddress` each; serviced (full connects) or left
// half-open after the first request.
void Connections(benchmark::State& state, int total, int perAddress, bool serviced, bool oneAddress) {
  enet_initialize();
  std::atomic<int> connectedCount{0};
  double newClientMs = -1;
  Measure(state, [&](uint16_t port, std::atomic<bool>& stop) {
    std::vector<ENetHost*> hosts;
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = port;
    for (int made = 0, i = 0; made < total; ++i) {
      const int n = std::min(perAddress, total - made);
      ENetAddress local{};
      enet_address_set_host(&local, (oneAddress ? std::string("127.0.0.2") : Attacker(i)).c_str());
      ENetHost* h = enet_host_create(&local, static_cast<size_t>(n), 2, 0, 0);
      if (!h) break;
      for (int k = 0; k < n; ++k) enet_host_connect(h, &to, 2, 0);
      enet_host_flush(h);
      hosts.push_back(h);
      made += n;
    }
    // A newcomer from an address of its own, a second into the attack.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int64_t t0 = NowUs();
    Peer newcomer(port, "newcomer", "127.0.0.254");
    while (!stop) {
      if (serviced) {
        ENetEvent e;
        for (ENetHost* h : hosts)
          while (enet_host_service(h, &e, 0) > 0)
            if (e.type == ENET_EVENT_TYPE_CONNECT) ++connectedCount;
      }
      if (newClientMs < 0) {
        newcomer.Service();
        if (newcomer.connected) newClientMs = static_cast<double>(NowUs() - t0) / 1000.0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (ENetHost* h : hosts) enet_host_destroy(h);
  });
  state.counters["attack_connected"] = connectedCount.load();
  state.counters["newcomer_connect_ms"] = newClientMs;
}

void ConnectionStorm(benchmark::State& state) {
  Connections(state, 4000, 20, true, false);
}
void HalfOpenFlood(benchmark::State& state) {
  Connections(state, 6000, 20, false, false);
}
void OneAddressFlood(benchmark::State& state) {
  Connections(state, 4000, 4000, true, true);
}

// Three connections, each in a room of its own, instantiate objects of nil arrays until refused, then
// leave: the server's peak and what it keeps after the rooms closed.
void NilObjects(benchmark::State& state) {
  int accepted = 0, refused = 0;
  Measure(
      state,
      [&](uint16_t port, std::atomic<bool>& stop) {
        std::vector<std::unique_ptr<Peer>> peers;
        for (int i = 0; i < 3; ++i) {
          peers.push_back(std::make_unique<Peer>(port, "objects" + std::to_string(i), Attacker(i)));
          if (!peers.back()->WaitWelcome()) return;
          CreateRoom create;
          create.name = "objects-" + std::to_string(i);
          peers.back()->Send(create);
        }
        for (int i = 0; i < 3; ++i) {
          Instantiate m;
          m.templateName = "Crate";
          Array nils(1000);
          for (int k = 0; k < 15; ++k) m.data.push_back(Value(nils));
          for (int32_t v = 1; v < 1000 && !stop; ++v) {
            m.viewId = 1000 + v;  // each creator is actor 1 of its room
            peers[static_cast<size_t>(i)]->Send(m);
            if (v % 8 == 0) {
              for (auto& p : peers)
                p->Service([&](const AnyMessage& msg) { refused += std::holds_alternative<Refused>(msg); });
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
          }
        }
        const auto until = Clock::now() + std::chrono::seconds(1);
        while (Clock::now() < until)
          for (auto& p : peers)
            p->Service([&](const AnyMessage& msg) { refused += std::holds_alternative<Refused>(msg); });
        accepted = 3 * 999 - refused;
        peers.clear();  // they leave: every room closes
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      },
      {"--max-bytes-per-second", "67108864"});
  state.counters["objects_kept"] = accepted;
  // The cap must hold however fast a client may send, so the rate limit is lifted for this one.
  state.counters["objects_refused"] = refused;
}

// A room filled with objects up to its cap, two live members and then 20 members that join and never
// read. The host streams a scene view every 10 ms to everyone in the room; reported beside the pingers'
// round trips is how long the live members wait for each stream (relay_p50_ms, relay_p99_ms,
// relay_max_ms, from the host's send to the member's read, both on this thread), and what share of the
// streams sent while the lurkers are in reached them (relay_received).
void Lurkers(benchmark::State& state) {
  std::vector<double> relay;
  double received = 0;
  int lurking = 0;
  Measure(state,
          [&](uint16_t port, std::atomic<bool>& stop) {
            Peer host(port, "host", Attacker(0));
            if (!host.WaitWelcome()) return;
            CreateRoom create;
            create.name = "lurked";
            host.Send(create);
            Instantiate m;
            m.templateName = "Crate";
            for (int k = 0; k < 3; ++k) m.data.push_back(Value(std::string(4000, 'x')));
            for (int32_t v = 1; v < 999; ++v) {
              m.viewId = 1000 + v;
              host.Send(m);
              if (v % 8 == 0) {
                host.Service();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
            }
            JoinRoom join;
            join.name = "lurked";
            std::vector<std::unique_ptr<Peer>> live;
            for (int i = 0; i < 2; ++i) {
              live.push_back(std::make_unique<Peer>(port, "live" + std::to_string(i), Attacker(30 + i)));
              if (!live.back()->WaitWelcome()) return;
              live.back()->Send(join);
            }
            std::map<uint32_t, int64_t> sentAt;
            uint32_t sequence = 0;
            size_t arrivals = 0, expected = 0;
            bool measuring = false;
            int64_t nextStreamUs = 0;
            auto serviceAll = [&] {
              const int64_t now = NowUs();
              if (now >= nextStreamUs) {
                nextStreamUs = now + 10000;
                Stream s;
                s.viewId = 1;  // a scene view, which the host drives as the master client
                s.sequence = ++sequence;
                s.data.push_back(Value(std::string(40, 't')));
                host.Send(s);
                if (measuring) {
                  sentAt[sequence] = now;
                  expected += live.size();
                }
              }
              host.Service();
              for (auto& p : live) {
                p->Service([&](const AnyMessage& msg) {
                  auto* s = std::get_if<Stream>(&msg);
                  if (!s) return;
                  auto it = sentAt.find(s->sequence);
                  if (it == sentAt.end()) return;
                  relay.push_back(static_cast<double>(NowUs() - it->second) / 1000.0);
                  ++arrivals;
                });
              }
            };
            std::vector<std::unique_ptr<Peer>> lurkers;
            for (int i = 0; i < 20 && !stop; ++i) {
              lurkers.push_back(std::make_unique<Peer>(port, "lurker" + std::to_string(i), Attacker(1 + i)));
              const auto deadline = Clock::now() + std::chrono::seconds(5);
              while (!lurkers.back()->connected && Clock::now() < deadline) {
                lurkers.back()->Service();
                serviceAll();
                std::this_thread::sleep_for(std::chrono::microseconds(500));
              }
              if (!lurkers.back()->connected) break;
              lurkers.back()->Send(join);
              lurkers.back()->transport.Flush();  // and never reads again
              ++lurking;
            }
            measuring = true;
            while (!stop) {
              serviceAll();
              std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            received = expected ? static_cast<double>(arrivals) / static_cast<double>(expected) : 0;
          },
          {"--max-bytes-per-second", "67108864"});
  std::sort(relay.begin(), relay.end());
  auto at = [&](double p) {
    return relay.empty() ? -1.0
                         : relay[std::min(relay.size() - 1,
                                          static_cast<size_t>(p * static_cast<double>(relay.size())))];
  };
  state.counters["lurkers"] = lurking;
  state.counters["relay_p50_ms"] = at(0.5);
  state.counters["relay_p99_ms"] = at(0.99);
  state.counters["relay_max_ms"] = at(1.0);
  state.counters["relay_received"] = received;
}

// One connection guesses a room's password 2000 times in about two seconds, the right one last.
void PasswordGuesses(benchmark::State& state) {
  int wrong = 0, backedOff = 0;
  bool admitted = false;
  Measure(state, [&](uint16_t port, std::atomic<bool>& stop) {
    Peer owner(port, "owner", Attacker(0)), guesser(port, "guesser", Attacker(1));
    if (!owner.WaitWelcome() || !guesser.WaitWelcome()) return;
    CreateRoom create;
    create.name = "vault";
    create.password = "the-right-one";
    owner.Send(create);
    owner.Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    JoinRoom join;
    join.name = "vault";
    auto count = [&](const AnyMessage& msg) {
      if (auto* r = std::get_if<Refused>(&msg)) {
        wrong += r->code == static_cast<uint16_t>(RoomError::WrongPassword);
        backedOff += r->code == static_cast<uint16_t>(RoomError::TooManyAttempts);
      }
      admitted |= std::holds_alternative<RoomJoined>(msg);
    };
    for (int i = 0; i < 2000 && !stop; ++i) {
      join.password = i == 1999 ? "the-right-one" : "guess-" + std::to_string(i);
      guesser.Send(join);
      if (i % 16 == 0) {  // about a thousand a second, inside the message rate limit
        guesser.Service(count);
        owner.Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
      }
    }
    while (!stop) {
      guesser.Service(count);
      owner.Service();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  state.counters["guesses_checked"] = wrong + (admitted ? 1 : 0);
  state.counters["guesses_backed_off"] = backedOff;
  state.counters["right_one_admitted"] = admitted ? 1 : 0;
}

}  // namespace

BENCHMARK(Quiet)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyDatagrams)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(GarbageFlood)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ConnectionStorm)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(HalfOpenFlood)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OneAddressFlood)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(NilObjects)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Lurkers)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PasswordGuesses)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
