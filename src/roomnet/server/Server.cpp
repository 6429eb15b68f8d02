/*
 * Runs one server endpoint that can be name server, master and game server at once, over a single
 * transport and one table of connections. Each service pass reads network events, passes decoded
 * messages to the role in charge, carries out the drops that handlers queued, runs timers and
 * flushes. The roles share one ServerCore, which holds the clock, configuration, statistics and
 * connections. A game server without a master of its own opens a link to a remote one, registers
 * there and reports its rooms and load. Start must succeed before Service does anything, and Stop
 * says goodbye before it closes the transport.
 */
#include "roomnet/server/Server.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <thread>

#include "roomnet/server/GameService.h"
#include "roomnet/server/MasterService.h"
#include "roomnet/server/ServerCore.h"

namespace roomnet {
namespace {

// The next tick is set from the time the last one ended up running, so a late tick shifts the
// schedule and missed ticks are not made up.
constexpr uint64_t TICK_MS = 10;
constexpr uint64_t TIMEOUT_CHECK_MS = 100;
constexpr uint64_t LINK_RETRY_MS = 2000;
constexpr uint32_t LINK_CONNECT_TIMEOUT_MS = 5000;
// Together with the cycle limit this bounds the reading in one service pass, so that timers and
// flushing get their turn under a flood of events.
constexpr size_t MAX_EVENTS_PER_SERVICE = 2048;
constexpr int MAX_CYCLES_PER_SERVICE = 8;
constexpr size_t FULL_CYCLE_EVENTS = 128;
// Counted per connection. Later malformed messages are still counted towards the drop limit, but
// not logged one by one.
constexpr uint32_t MAX_LOGGED_MALFORMED = 3;
// One ENet host numbers its peers in 12 bits; a few slots beyond the clients stay free for refusing
// connections with ServerFull and for game-server links.
constexpr size_t MAX_ENET_PEERS = 4095;
// With 64 slots in reserve, a client limit of up to 4031 fits into the 4095 peers; Start warns
// above that.
constexpr size_t PEER_RESERVE = 64;
// Reliable bytes ENet holds for one client at most (sent and unacknowledged, or waiting for ENet's own
// window); twice that window, so a reading client's transfer never waits on the pacing.
constexpr size_t HANDED_BYTES_PER_PEER = 128 * 1024;
// What a late joiner of the fullest room is sent at once: its properties, every member's, its objects.
constexpr size_t LARGEST_SNAPSHOT_BYTES =
    MAX_ROOM_PROPERTY_BYTES + MAX_ROOM_OBJECT_BYTES +
    MAX_ROOM_MEMBERS * (MAX_PLAYER_PROPERTY_BYTES + MAX_USER_ID_BYTES + MAX_NAME_BYTES);

// Deadlines are compared against this clock because it never jumps when the system time is set.
// Its values mean nothing outside this machine.
uint64_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// CPU time of the calling thread alone, so sleeping and waiting in a poll add nothing. Both
// readings of a difference must come from the same thread.
uint64_t ThreadCpuUs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000ull + static_cast<uint64_t>(ts.tv_nsec) / 1000;
}

// How long one thread has waited to run, runnable while its core ran other work (the scheduler's
// run delay), read from the file the system keeps for it; 0 where the system does not say.
class RunWaitClock {
 public:
  RunWaitClock() = default;
  // A copy would share the descriptor, and both destructors would close it.
  RunWaitClock(const RunWaitClock&) = delete;
  RunWaitClock& operator=(const RunWaitClock&) = delete;
  ~RunWaitClock() {
    if (fd_ >= 0) close(fd_);
  }
  // The calling thread's wait so far, in microseconds.
  uint64_t WaitedUs() {
    const std::thread::id self = std::this_thread::get_id();
    // A server may be serviced from another thread than before, and the open descriptor would go
    // on reporting the old one. The default thread id matches no running thread, so the first call
    // opens the file.
    if (self != thread_) {
      if (fd_ >= 0) close(fd_);
      // The path names the thread that opens it; the descriptor stays with that thread.
      fd_ = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
      // Remembered even when the open failed, so a system without this file costs one attempt per
      // change of thread and not one per call.
      thread_ = self;
    }
    if (fd_ < 0) return 0;
    char text[96];
    // Reading at offset 0 gets the current figures from the same descriptor without a seek. One
    // byte of the buffer is held back for the terminator.
    const ssize_t n = pread(fd_, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    text[n] = 0;
    unsigned long long ran = 0, waited = 0;
    // The second figure is the wait in nanoseconds: 2500000 becomes 2500 microseconds. Text that
    // does not hold both numbers counts as no wait.
    return std::sscanf(text, "%llu %llu", &ran, &waited) == 2 ? static_cast<uint64_t>(waited / 1000) : 0;
  }

 private:
  int fd_ = -1;
  std::thread::id thread_;
};

uint64_t SteadyUs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// Stands in when a client names no user id. Two 32-bit random values give "u-" and 16 hex digits,
// 18 characters, which fit the buffer with their terminator.
std::string GeneratedUserId() {
  std::random_device device;
  char buf[24];
  std::snprintf(buf, sizeof buf, "u-%08x%08x", device(), device());
  return buf;
}

// Collects room changes of this game server for the report to a master in another process.
class LinkReporter final : public RoomReporter {
 public:
  // Keyed by room name, so several changes to one room between two reports collapse into its
  // latest record.
  void RoomChanged(const RoomInfoRecord& info) override { changed[info.name] = info; }
  std::map<std::string, RoomInfoRecord> changed;
};

}  // namespace

struct Server::Impl {
  explicit Impl(ServerConfig config) : core(std::move(config)) {}

  // Declared before the roles built on it, so it is destroyed after them: members go in reverse
  // order, the master first, then the game service it was given a pointer to, then the core.
  ServerCore core;
  std::unique_ptr<GameService> game;
  std::unique_ptr<MasterService> master;
  LinkReporter linkReporter;
  // 0 while there is no link. It is set as soon as a connection attempt starts, so a nonzero value
  // does not mean the master has answered; linkAccepted tells that.
  PeerId masterLink = 0;
  bool linkAccepted = false;
  uint64_t nextLinkAttemptMs = 0, lastReportMs = 0;
  uint64_t nextTickMs = 0, nextTimeoutCheckMs = 0;
  uint64_t lastCycleUs = 0;
  uint64_t lastSendUs = 0;  // the last service's flush, in microseconds
  RunWaitClock runWait;
  // Raised in HandleHello and lowered in Forget. An entry erased from the table in another way
  // would leave the count too high and use up the client limit.
  size_t clientCount = 0;  // connections in the Client state
  bool started = false;

  uint16_t PublicPort() const {
    return core.config.publicPort != 0 ? core.config.publicPort : core.transport.Port();
  }

  uint32_t Roles() const {
    return (core.config.nameServer ? ROLE_NAME : 0) | (master ? ROLE_MASTER : 0) | (game ? ROLE_GAME : 0);
  }

  // Opens the transport first: if that fails, no role is created, started stays false and Service
  // returns at once.
  bool Start(std::string* error) {
    TransportOptions options;
    options.bindHost = core.config.bindHost;
    options.port = core.config.port;
    options.listen = true;
    // For 1000 clients this asks for 1064 peers; for 5000 it is cut to 4095.
    options.maxPeers = std::min<size_t>(core.config.maxClients + PEER_RESERVE, MAX_ENET_PEERS);
    options.maxPacketBytes = MAX_MESSAGE_BYTES + 1024;
    options.maxWaitingBytes = 1024 * 1024;
    options.maxHandedBytesPerPeer = HANDED_BYTES_PER_PEER;
    options.socketBufferBytes = core.config.socketBufferBytes;
    options.maxPeersPerAddress = core.config.maxConnectionsPerAddress;
    options.maxPendingPerAddress = core.config.maxPendingPerAddress;
    options.pendingTimeoutMs = core.config.pendingConnectTimeoutMs;
    options.faults = core.config.faults;
    options.acknowledgementsWaitForData = core.config.acknowledgementsWaitForData;
    if (!core.transport.Open(options, error)) return false;
    core.transport.SetCoalescing(core.config.flushIntervalMs);
    if (core.config.gameServer) game = std::make_unique<GameService>(core);
    if (core.config.master) {
      // The master takes a pointer to the local game service, so that one has to exist by now. It
      // is null on a pure master.
      master = std::make_unique<MasterService>(core, game.get());
      if (game) game->SetReporter(master.get());
    } else if (game) {
      // Without a local master, room changes are collected here until LinkTick sends them to the
      // remote one.
      game->SetReporter(&linkReporter);
    }
    core.now = SteadyMs();
    started = true;
    if (core.config.maxClients + PEER_RESERVE > MAX_ENET_PEERS) {
      core.Log(LogLevel::Warning, "a limit of " + std::to_string(core.config.maxClients) +
                                      " clients is more than one port holds: connections beyond " +
                                      std::to_string(MAX_ENET_PEERS) + " go unanswered");
    }
    const size_t queueBound = core.config.maxQueuedBytesPerPeer;
    // A bound of 0 turns the queue limit off, here and in Tick, so there is nothing to warn about.
    if (queueBound > 0 && queueBound < LARGEST_SNAPSHOT_BYTES) {
      core.Log(LogLevel::Warning, "a client may have " + std::to_string(queueBound) +
                                      " bytes waiting for it, less than a full room's snapshot (" +
                                      std::to_string(LARGEST_SNAPSHOT_BYTES) +
                                      "): late joiners of such rooms are dropped");
    }
    core.Log(LogLevel::Info,
             "listening on " + core.config.bindHost + ":" + std::to_string(core.transport.Port()) + " as" +
                 (core.config.nameServer ? " name" : "") + (master ? " master" : "") + (game ? " game" : "") +
                 " server" + (master ? ", region " + Quote(core.config.regionCode) : std::string()));
    return true;
  }

  void Service(uint32_t timeoutMs) {
    if (!started) return;
    // The service's own cost, without the time it waits: threads that also run other work (tests,
    // tools) do not count against the server.
    const uint64_t cpuStart = ThreadCpuUs();
    // How long the service waited for its core while it had work: the core's share it gets.
    const uint64_t waitStart = runWait.WaitedUs();
    ServiceOnce(timeoutMs);
    // chargedUs is cost booked separately from this thread's CPU clock. It is cleared right after,
    // so that it counts for one service only.
    const uint64_t busyUs = ThreadCpuUs() - cpuStart + core.chargedUs;
    core.chargedUs = 0;
    const uint64_t waitEnd = runWait.WaitedUs();
    // A failed read gives 0, so the second reading can be the smaller one; without this test the
    // unsigned difference would become huge.
    if (waitEnd > waitStart) core.governor.NoteRunWait(waitEnd - waitStart);
    const bool changed = core.governor.AddService(SteadyUs(), busyUs, lastSendUs);
    // The governor may pick another flush interval from the measured load. The transport has to be
    // told, or the two would work to different schedules.
    if (changed) core.transport.SetCoalescing(core.governor.FlushIntervalMs());
  }

  void ServiceOnce(uint32_t timeoutMs) {
    core.now = SteadyMs();
    core.transport.SetNow(core.now);
    uint32_t wait = timeoutMs;
    const uint32_t interval = core.governor.FlushIntervalMs();
    if (interval > 0) {
      const uint64_t due = core.transport.NextDueMs();
      // Never waits past the moment the next held-back packet is due: with a timeout of 50 ms and
      // a packet due in 4 ms it waits 4, and with one overdue it does not wait at all.
      wait = due > core.now ? static_cast<uint32_t>(std::min<uint64_t>(wait, due - core.now)) : 0;
    }
    // Wait out the rest of the receive batch before the next network cycle, within the caller's time.
    // A quiet server reads at once: batching only pays when each cycle has many peers to visit.
    const uint64_t nowUs = SteadyUs();
    // With a batch of 500 microseconds and 200 gone since the last cycle, this sleeps the
    // remaining 300, or less if the wait allowed is shorter. lastCycleUs is 0 before the first
    // cycle, so that one does not sleep here.
    if (core.config.receiveBatchUs > 0 && core.governor.Busy() &&
        nowUs - lastCycleUs < core.config.receiveBatchUs) {
      const uint64_t rest =
          std::min<uint64_t>(core.config.receiveBatchUs - (nowUs - lastCycleUs), wait * 1000ull);
      if (rest > 0) std::this_thread::sleep_for(std::chrono::microseconds(rest));
      core.now = SteadyMs();
      // The caller's time may be used up by the sleep, so the poll below must not wait again.
      wait = 0;
    }
    lastCycleUs = SteadyUs();
    const bool profile = core.config.profile;
    uint64_t mark = profile ? ThreadCpuUs() : 0;
    // Books the CPU time since the previous call to one bucket and moves the mark, so the phases
    // follow each other without overlap.
    auto charge = [&](uint64_t& bucket) {
      if (!profile) return;
      const uint64_t t = ThreadCpuUs();
      bucket += t - mark;
      mark = t;
    };
    // ENet's own sends while reading (acknowledgements, packets beyond a peer's window, resends) are
    // sending too: a busy server's share of sending must count them.
    const uint64_t sentBeforeUs = core.transport.Stats().sendMicros;
    TransportEvent event;
    size_t handled = 0;
    // One network cycle reads at most a few hundred datagrams; a full one means more are waiting.
    for (int cycle = 0; cycle < MAX_CYCLES_PER_SERVICE; ++cycle) {
      size_t inCycle = 0;
      // Only the first cycle may wait for traffic. Later ones pick up what is already there.
      const bool got = core.transport.Poll(event, cycle == 0 ? wait : 0);
      charge(core.stats.cpuReceiveUs);
      if (!got) break;
      do {
        // The clock is read once per batch of events: it only feeds millisecond timers.
        if ((handled & 63) == 0) {
          core.now = SteadyMs();
          core.transport.SetNow(core.now);
        }
        HandleEvent(event);
        // Handlers queue drops instead of erasing connections, because they and their callers
        // still hold references into the table. Here the event is finished and no such reference
        // is left.
        ProcessDrops();
        ++handled;
        ++inCycle;
      } while (handled < MAX_EVENTS_PER_SERVICE && core.transport.PollReceived(event));
      charge(core.stats.cpuHandleUs);
      // A cycle with 90 events is taken as having emptied the backlog and ends the reading; one
      // with 128 or more leads to another cycle, until a limit is reached.
      if (inCycle < FULL_CYCLE_EVENTS || handled >= MAX_EVENTS_PER_SERVICE) break;
    }
    core.now = SteadyMs();
    if (core.now >= nextTickMs) {
      Tick();
      ProcessDrops();
      nextTickMs = core.now + TICK_MS;
      charge(core.stats.cpuTickUs);
    }
    core.transport.SetNow(core.now);
    // Taken before the flush below, whose time is measured on its own; read afterwards, the flush
    // would be counted twice.
    const uint64_t readSendUs = core.transport.Stats().sendMicros - sentBeforeUs;
    // What wider coalescing can cut; the steady clock is cheap enough to read around every flush.
    const uint64_t sendStartUs = SteadyUs();
    // How late the earliest packet due leaves: the service's lag behind its own schedule.
    const uint64_t dueMs = interval > 0 ? core.transport.NextDueMs() : UINT64_MAX;
    // A packet due at 1000 ms with sending starting at 1003500 microseconds gives a lag of 3500.
    // Without coalescing dueMs is the largest value, and no lag is noted.
    if (dueMs <= sendStartUs / 1000) core.governor.NoteLag(sendStartUs - dueMs * 1000);
    // With no interval everything is flushed on each pass. Otherwise only what is due goes out,
    // and a pass that sent nothing is not counted as a flush.
    if (interval == 0) {
      core.transport.Flush();
      ++core.stats.flushes;
    } else if (core.transport.FlushDue(core.now) > 0) {
      ++core.stats.flushes;
    }
    lastSendUs = SteadyUs() - sendStartUs + readSendUs;
    charge(core.stats.cpuFlushUs);
  }

  void HandleEvent(const TransportEvent& e) {
    switch (e.type) {
      case TransportEvent::Type::Connected:
        OnConnected(e.peer);
        break;
      case TransportEvent::Type::Disconnected:
        OnDisconnected(e.peer, e.data);
        break;
      case TransportEvent::Type::Received:
        OnReceived(e.peer, e.bytes);
        break;
    }
  }

  void OnConnected(PeerId peer) {
    // Keep ENet's own silence limit above ours so that ours decides, with its cause.
    core.transport.SetTimeout(peer, core.config.clientTimeoutMs + 5000);
    // LinkTick has already put this peer in the table. The registration carries the public
    // address, and the timeout set above replaces the shorter one used while connecting.
    if (peer == masterLink) {
      RegisterGameServer r;
      r.secret = core.config.gameServerSecret;
      r.host = core.config.publicHost;
      r.port = PublicPort();
      core.Send(peer, r);
      core.connections[peer].lastReceiveMs = core.now;
      return;
    }
    Connection& c = core.connections[peer];
    c.peer = peer;
    c.address = core.transport.Address(peer);
    c.openedMs = c.lastReceiveMs = c.lastRefillMs = c.limitWindowStartMs = core.now;
    // Buckets start with one second's worth, half of what Admit lets them hold.
    c.messageTokens = core.config.maxMessagesPerSecond;
    c.byteTokens = core.config.maxBytesPerSecond;
  }

  void OnDisconnected(PeerId peer, uint32_t data) {
    auto it = core.connections.find(peer);
    // A connection the server dropped was already erased by ProcessDrops, so its closing event
    // ends here and the roles are not told twice.
    if (it == core.connections.end()) return;
    Connection& c = it->second;
    const bool known = c.state != ConnectionState::Handshake;
    if (known || peer == masterLink) {
      const std::string cause = data ? CauseName(CauseFromWire(data)) : "no answer";
      core.Log(LogLevel::Info, "connection " + std::to_string(peer) + " closed: " + cause);
    }
    // Only a goodbye of the client's own is a leave on purpose; silence is a drop it may come back from.
    Gone(c, data != static_cast<uint32_t>(DisconnectCause::DisconnectByClientLogic));
    Forget(it);
  }

  // Removes a connection from the table, keeping the count of clients.
  void Forget(std::unordered_map<PeerId, Connection>::iterator it) {
    // Must run after Gone, since erasing the entry ends the life of the connection that Gone works
    // on.
    if (it->second.state == ConnectionState::Client) --clientCount;
    core.connections.erase(it);
  }

  // Everything the roles keep about a connection goes with it.
  void Gone(Connection& c, bool unexpected) {
    if (game) game->OnDisconnect(c, unexpected);
    if (master) master->OnDisconnect(c);
    // Clearing the link lets LinkTick start over after the retry delay. Acceptance goes too,
    // because a new link has to register again before reports may be sent.
    if (c.peer == masterLink) {
      masterLink = 0;
      linkAccepted = false;
      nextLinkAttemptMs = core.now + LINK_RETRY_MS;
      core.Log(LogLevel::Warning, "lost the master at " + core.config.masterHost + ":" +
                                      std::to_string(core.config.masterPort) + "; retrying");
    }
  }

  void ProcessDrops() {
    while (!core.pendingDrops.empty()) {
      // Works on a moved-out list, because Gone can make a role queue more drops while this loop
      // runs; the outer loop then picks those up. A peer queued twice is skipped the second time,
      // when its entry is gone.
      auto drops = std::move(core.pendingDrops);
      core.pendingDrops.clear();
      for (const auto& [peer, cause, atOnce] : drops) {
        auto it = core.connections.find(peer);
        if (it == core.connections.end()) continue;
        // Of the server's own drops only silence counts as unexpected, like a broken connection.
        // The other causes reach the game service as a final departure.
        Gone(it->second, cause == DisconnectCause::ServerTimeout);
        Forget(it);
        if (atOnce)
          core.transport.DisconnectNow(peer, static_cast<uint32_t>(cause));
        else
          core.transport.Disconnect(peer, static_cast<uint32_t>(cause));
      }
    }
  }

  // Takes one message and its encoded size from the connection's allowance. At 100 messages per
  // second, 50 ms add 5 tokens and the bucket stops at 200. Both buckets must cover the message; a
  // refused one takes nothing from either, and one larger than two seconds' worth of bytes can
  // never pass.
  bool Admit(Connection& c, size_t bytes) {
    // Token buckets refilled by elapsed time, holding at most two seconds' worth.
    const double elapsed = static_cast<double>(core.now - c.lastRefillMs) / 1000.0;
    c.lastRefillMs = core.now;
    const double msgRate = core.config.maxMessagesPerSecond, byteRate = core.config.maxBytesPerSecond;
    c.messageTokens = std::min(msgRate * 2, c.messageTokens + elapsed * msgRate);
    c.byteTokens = std::min(byteRate * 2, c.byteTokens + elapsed * byteRate);
    if (c.messageTokens >= 1 && c.byteTokens >= static_cast<double>(bytes)) {
      c.messageTokens -= 1;
      c.byteTokens -= static_cast<double>(bytes);
      return true;
    }
    ++core.stats.rateLimitedMessages;
    // The window restarts at the first refusal at least a second after its start. With a limit of
    // 100, the 101st refusal within a window drops the connection; a short burst merely loses
    // messages.
    if (core.now - c.limitWindowStartMs >= 1000) {
      c.limitWindowStartMs = core.now;
      c.limitedInWindow = 0;
    }
    if (++c.limitedInWindow > core.config.maxMessagesPerSecond) {
      core.Drop(c.peer, DisconnectCause::TooManyMessages, "kept sending above its rate limit");
    }
    return false;
  }

  void Malformed(Connection& c, const std::string& why) {
    ++core.stats.malformedMessages;
    ++c.malformed;
    if (c.malformed <= MAX_LOGGED_MALFORMED) {
      core.Log(LogKind::Malformed, LogLevel::Warning,
               "malformed message from connection " + std::to_string(c.peer) + ": " + Quote(why));
    }
    // The count runs over the whole life of the connection and is not reset by valid messages.
    if (c.malformed >= core.config.maxMalformedMessages) {
      core.Drop(c.peer, DisconnectCause::MalformedMessages,
                std::to_string(c.malformed) + " malformed messages, last: " + Quote(why));
    }
  }

  void OnReceived(PeerId peer, std::span<const uint8_t> bytes) {
    Connection* c = core.Find(peer);
    if (!c) return;
    // Set before the content is looked at, so a malformed or rate-limited packet also counts as a
    // sign of life for the silence check in Tick.
    c->lastReceiveMs = core.now;
    // Links between servers are exempt from the client packet size, the rate limit and write
    // counting.
    const bool link = c->state == ConnectionState::GameServerLink || c->state == ConnectionState::MasterLink;
    if (!link && bytes.size() > MAX_CLIENT_PACKET_BYTES) {
      return Malformed(*c, "packet of " + std::to_string(bytes.size()) + " bytes");
    }
    // Messages that servers send are decoded as such only on the link this server opened itself.
    // On all other connections the peer is treated as a client.
    const Sender from = c->state == ConnectionState::MasterLink ? Sender::Server : Sender::Client;
    size_t offset = 0;
    AnyMessage message;
    std::string why;
    for (;;) {
      const size_t start = offset;
      DecodeStatus status = DecodeNext(bytes, offset, from, message, &why);
      if (status == DecodeStatus::End) break;
      if (c->dropping) return;  // dropped while handling an earlier message of this packet
      // After a broken message the start of the next one is not known, so the rest of the packet
      // is given up. An invalid one has a known end, and decoding goes on behind it.
      if (status == DecodeStatus::Broken) {
        Malformed(*c, why);
        break;
      }
      if (status == DecodeStatus::Invalid) {
        Malformed(*c, why);
        continue;
      }
      ++core.stats.messagesReceived;
      // Counted before the rate limit is applied, so a message that Admit refuses has been counted
      // all the same.
      if (game && !link) GameService::CountWrite(*c, message);
      if (!link && !Admit(*c, offset - start)) continue;
      // The span covers this message alone, not the whole packet, because a Stream is relayed to
      // the room as these exact bytes.
      HandleMessage(*c, message, bytes.subspan(start, offset - start));
    }
  }

  void HandleMessage(Connection& c, AnyMessage& message, std::span<const uint8_t> raw) {
    if (c.state == ConnectionState::MasterLink) return HandleFromMaster(c, message);
    if (c.state == ConnectionState::GameServerLink) {
      // The game server sends a Ping with each load report; answering it here gives its link
      // traffic in both directions.
      if (auto* ping = std::get_if<Ping>(&message)) return SendPong(c, *ping);
      if (master) master->HandleLink(c, message);
      return;
    }
    std::visit([&](auto& m) { Handle(c, m, raw); }, message);
  }

  void SendPong(Connection& c, const Ping& ping) {
    Pong pong;
    pong.clientTime = ping.clientTime;
    // Cut to 32 bits, so the value wraps after about 49.7 days; differences must be taken in
    // unsigned 32-bit arithmetic.
    pong.serverTime = static_cast<uint32_t>(core.now);
    core.Send(c.peer, pong);
  }

  // Runs only on a link made by LinkTick, which requires a game service, so game is not tested for
  // null here.
  void HandleFromMaster(Connection& c, AnyMessage& message) {
    if (std::holds_alternative<GameServerAccepted>(message)) {
      linkAccepted = true;
      core.Log(LogLevel::Info, "registered with the master at " + core.config.masterHost + ":" +
                                   std::to_string(core.config.masterPort));
      GameServerRooms all;
      all.rooms = game->AllRooms();
      SendRooms(all.rooms);
      // The full list just sent already holds these changes.
      linkReporter.changed.clear();
      SendLoad();
      // Draining may have begun before the link was accepted, when Drain had nobody to tell.
      if (game->Draining()) core.Send(masterLink, GameServerDraining{});
    } else if (auto* expect = std::get_if<ExpectClient>(&message)) {
      // The ticket is stored before TicketReady goes out, so a client that the master sends here
      // on that reply finds its ticket waiting.
      game->AddTicket(*expect);
      TicketReady ready;
      ready.ticket = expect->ticket;
      core.Send(c.peer, ready);
    }
  }

  // Splits the records into messages of at most 32: 70 rooms go out as 32, 32 and 6. An empty list
  // sends nothing.
  void SendRooms(const std::vector<RoomInfoRecord>& rooms) {
    GameServerRooms chunk;
    for (const RoomInfoRecord& r : rooms) {
      chunk.rooms.push_back(r);
      if (chunk.rooms.size() == 32) {
        core.Send(masterLink, chunk);
        chunk.rooms.clear();
      }
    }
    if (!chunk.rooms.empty()) core.Send(masterLink, chunk);
  }

  void SendLoad() {
    GameServerLoad load;
    load.players = static_cast<uint32_t>(game->PlayerCount());
    load.rooms = static_cast<uint32_t>(game->RoomCount());
    core.Send(masterLink, load);
    Ping ping;
    ping.clientTime = static_cast<uint32_t>(core.now);
    core.Send(masterLink, ping);
  }

  // --- Messages from clients ---

  template <class M>
  void Handle(Connection& c, M& m, std::span<const uint8_t> raw) {
    if constexpr (std::is_same_v<M, std::monostate>) {
      return;
    } else if constexpr (std::is_same_v<M, Ping>) {
      SendPong(c, m);
      // Write acknowledgements follow the client's pings, so their pace is set by the client and
      // they cost no timer here.
      if (game) game->AckWrites(c);
    } else if constexpr (std::is_same_v<M, Hello>) {
      HandleHello(c, m);
    } else if constexpr (std::is_same_v<M, RegisterGameServer>) {
      // A connection can become a game-server link only as its first step; once it has said Hello
      // it is a client and is dropped for trying.
      if (c.state != ConnectionState::Handshake || !master) {
        core.Drop(c.peer, DisconnectCause::InvalidAuthentication, "not a master that takes game servers");
      } else {
        master->HandleRegister(c, m);
      }
    } else if (c.state != ConnectionState::Client) {
      // This test is made at run time, unlike its neighbours: the branches after it are reached by
      // accepted clients only, while Ping, Hello and RegisterGameServer above are handled earlier.
      Malformed(c, std::string(M::NAME_TEXT) + " before the handshake");
    } else if constexpr (std::is_same_v<M, GetRegions>) {
      if (core.config.nameServer) core.Send(c.peer, Regions());
    } else if constexpr (std::is_same_v<M, JoinLobby>) {
      if (!master) return core.Refuse(c, Operation::JoinLobby, RoomError::InvalidRequest, "no lobby here");
      master->HandleJoinLobby(c);
    } else if constexpr (std::is_same_v<M, LeaveLobby>) {
      if (master) master->HandleLeaveLobby(c);
    } else if constexpr (std::is_same_v<M, CreateRoom>) {
      // A server with both roles sees two kinds of request: one with a ticket goes to the game
      // service, one without goes to the master for matchmaking. JoinRoom follows the same rule.
      if (!m.ticket.empty() && game) return game->CreateWithTicket(c, m);
      if (!master)
        return core.Refuse(c, Operation::CreateRoom, RoomError::InvalidTicket,
                           "rooms are made through the master");
      master->HandleCreate(c, m);
    } else if constexpr (std::is_same_v<M, JoinRoom>) {
      if (!m.ticket.empty() && game) return game->JoinWithTicket(c, m);
      if (!master)
        return core.Refuse(c, Operation::JoinRoom, RoomError::InvalidTicket,
                           "rooms are joined through the master");
      master->HandleJoin(c, m);
    } else if constexpr (std::is_same_v<M, RejoinRoom>) {
      if (!game) return core.Refuse(c, Operation::RejoinRoom, RoomError::InvalidRequest, "no rooms here");
      game->Rejoin(c, m);
    } else if constexpr (std::is_same_v<M, JoinRandomRoom>) {
      if (!master)
        return core.Refuse(c, Operation::JoinRandomRoom, RoomError::InvalidRequest, "no matchmaking here");
      master->HandleJoinRandom(c, m);
    } else if constexpr (std::is_same_v<M, LeaveRoom> || std::is_same_v<M, SetRoomProperties> ||
                         std::is_same_v<M, SetPlayerProperties> || std::is_same_v<M, SetRoomSettings> ||
                         std::is_same_v<M, SetMasterClient> || std::is_same_v<M, Rpc> ||
                         std::is_same_v<M, Instantiate> || std::is_same_v<M, Destroy> ||
                         std::is_same_v<M, LoadLevel> || std::is_same_v<M, Stream> ||
                         std::is_same_v<M, AskRejoinTickets>) {
      if (!game) return;
      // Wrapped in the variant again because HandleInRoom takes any in-room message. m is moved
      // from and must not be used afterwards.
      AnyMessage any = std::move(m);
      game->HandleInRoom(c, any, raw);
    } else {
      Malformed(c, std::string(M::NAME_TEXT) + " is not for this connection");
    }
  }

  // Turns a handshake into a client. The version, application id and client limit are checked
  // before state and count change, so a refused connection never takes a client's place.
  void HandleHello(Connection& c, const Hello& m) {
    if (c.state != ConnectionState::Handshake) return Malformed(c, "second Hello");
    if (m.version != PROTOCOL_VERSION && m.version != LEGACY_PROTOCOL_VERSION) {
      return core.Drop(c.peer, DisconnectCause::InvalidProtocolVersion,
                       "protocol " + std::to_string(m.version));
    }
    if (m.appId != core.config.appId) {
      return core.Drop(c.peer, DisconnectCause::InvalidAuthentication, "application id " + Quote(m.appId));
    }
    if (clientCount >= core.config.maxClients) {
      return core.Drop(c.peer, DisconnectCause::ServerFull,
                       "at its limit of " + std::to_string(clientCount) + " clients");
    }
    c.state = ConnectionState::Client;
    ++clientCount;
    c.version = m.version;
    c.takesRejoinTickets = m.version >= PROTOCOL_VERSION;
    // A generated id goes back in the Welcome below, which is how the client learns it.
    c.userId = m.userId.empty() ? GeneratedUserId() : m.userId;
    c.nickname = m.nickname;
    Welcome w;
    w.version = m.version;
    w.roles = Roles();
    w.regionCode = core.config.regionCode;
    w.userId = c.userId;
    core.Send(c.peer, w);
    core.Log(LogLevel::Info, "connection " + std::to_string(c.peer) + " from " + c.address + " user " +
                                 Quote(c.userId) + " nickname " + Quote(c.nickname) + " protocol " +
                                 std::to_string(m.version));
  }

  // A configured list is sent as it is. Without one, a master offers itself as the only region; a
  // name server alone then answers with an empty list.
  RegionList Regions() const {
    RegionList list;
    for (const RegionEntry& r : core.config.regions) {
      list.regions.push_back(RegionRecord{r.code, r.name, r.host, r.port});
    }
    if (list.regions.empty() && master) {
      list.regions.push_back(
          RegionRecord{core.config.regionCode, core.config.regionName, core.config.publicHost, PublicPort()});
    }
    return list;
  }

  // --- Timers ---

  void Tick() {
    if (game) {
      game->Tick();
      core.governor.SetMembers(game->PlayerCount());
    }
    if (master) master->Tick();
    // Timeouts are swept every 100 ms, not on each 10 ms tick, so a connection may outlive its
    // limit by about that much.
    if (core.now >= nextTimeoutCheckMs) {
      nextTimeoutCheckMs = core.now + TIMEOUT_CHECK_MS;
      // Drops made here are carried out by ProcessDrops after Tick, so the table does not change
      // under this loop. A MasterLink matches none of the branches; its silence is left to the
      // transport's own timeout.
      for (auto& [peer, c] : core.connections) {
        if (c.dropping) continue;
        if (c.state == ConnectionState::Handshake && core.now - c.openedMs > core.config.handshakeTimeoutMs) {
          core.Drop(peer, DisconnectCause::DisconnectByServerLogic,
                    "no handshake (" + Describe(core.transport.Link(peer)) + ")");
        } else if ((c.state == ConnectionState::Client || c.state == ConnectionState::GameServerLink) &&
                   core.now - c.lastReceiveMs > core.config.clientTimeoutMs) {
          // The cause matters: ProcessDrops treats ServerTimeout as unexpected, which lets the
          // game service tell a lost player from one who left.
          core.Drop(peer, DisconnectCause::ServerTimeout,
                    "silent for " + std::to_string(core.now - c.lastReceiveMs) + " ms (" +
                        Describe(core.transport.Link(peer)) + ")");
        } else if (c.state == ConnectionState::Client && core.config.maxQueuedBytesPerPeer > 0) {
          // Bounds the memory one slow reader can hold. The last argument asks for an immediate
          // disconnect, as this peer is not taking in what is already queued.
          const size_t waiting = core.transport.QueuedBytes(peer);
          if (waiting > core.config.maxQueuedBytesPerPeer)
            core.Drop(peer, DisconnectCause::DisconnectByServerLogic,
                      "does not take in what it is sent: " + std::to_string(waiting) + " bytes waiting",
                      true);
        }
      }
    }
    LinkTick();
    core.FlushLogBudgets();
    const TransportStats t = core.transport.Stats();
    core.stats.sendFailures = t.sendFailures + t.sendDrops;
  }

  void LinkTick() {
    // Only a game server without its own master needs a link. While the public address is awaited
    // it must not connect, because the registration would carry an address clients cannot use.
    if (!game || master || core.config.masterHost.empty() || core.config.awaitPublicAddress) return;
    if (masterLink == 0) {
      if (core.now < nextLinkAttemptMs) return;
      std::string error;
      masterLink = core.transport.Connect(core.config.masterHost, core.config.masterPort, &error);
      if (!masterLink) {
        nextLinkAttemptMs = core.now + LINK_RETRY_MS;
        core.Log(LogLevel::Warning, "cannot reach the master: " + error);
        return;
      }
      core.transport.SetTimeout(masterLink, LINK_CONNECT_TIMEOUT_MS);
      // The entry is made before the master has answered: OnDisconnected ignores peers without
      // one, so a failed attempt would otherwise never clear masterLink and be retried.
      Connection& c = core.connections[masterLink];
      c.peer = masterLink;
      c.state = ConnectionState::MasterLink;
      c.address = core.config.masterHost + ":" + std::to_string(core.config.masterPort);
      c.openedMs = c.lastReceiveMs = core.now;
      return;
    }
    // Until the master accepts, changes keep collecting; the full list sent on acceptance then
    // replaces them.
    if (!linkAccepted) return;
    if (!linkReporter.changed.empty()) {
      std::vector<RoomInfoRecord> rooms;
      for (auto& [name, info] : linkReporter.changed) rooms.push_back(std::move(info));
      linkReporter.changed.clear();
      SendRooms(rooms);
    }
    if (core.now - lastReportMs >= core.config.gameServerReportIntervalMs) {
      lastReportMs = core.now;
      SendLoad();
    }
  }

  // Queues a goodbye for every connection, then closes the transport. Further calls return at
  // once, which matters because Run and the destructor both call it.
  void Stop() {
    if (!started) return;
    for (auto& [peer, c] : core.connections) {
      if (!c.dropping) core.Drop(peer, DisconnectCause::ServerShutdown, "server stopping");
    }
    ProcessDrops();
    core.transport.Flush();
    // Give the goodbyes a moment to leave before the socket closes.
    const uint64_t until = SteadyMs() + 30;
    TransportEvent event;
    while (SteadyMs() < until) {
      // Polling keeps the network going for up to about 30 ms. The events are discarded, as the
      // connections have already left the table.
      core.transport.Poll(event, 10);
      core.transport.Flush();
    }
    core.transport.Close();
    started = false;
    core.Log(LogLevel::Info, "stopped");
  }
};

Server::Server(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Server::~Server() {
  impl_->Stop();
}

bool Server::Start(std::string* error) {
  return impl_->Start(error);
}

uint16_t Server::Port() const {
  return impl_->core.transport.Port();
}

void Server::Service(uint32_t timeoutMs) {
  impl_->Service(timeoutMs);
}

// The 50 ms timeout bounds how long an idle server takes to notice the stop flag.
void Server::Run(const std::atomic<bool>& stop) {
  while (!stop.load(std::memory_order_relaxed)) impl_->Service(50);
  impl_->Stop();
}

void Server::Stop() {
  impl_->Stop();
}

// Releases a game server that was waiting to contact its master. The address is sent once, on
// connecting, so a link that is already up keeps the one it registered with.
void Server::SetPublicAddress(const std::string& host, uint16_t port) {
  impl_->core.config.publicHost = host;
  impl_->core.config.publicPort = port;
  impl_->core.config.awaitPublicAddress = false;
}

// Rooms reach a game server through a master, so one has to be present: in this process, or remote
// and with the registration accepted.
bool Server::CanHostRooms() const {
  const Impl& i = *impl_;
  return i.started && i.game && i.game->AcceptsRooms() && (i.master || i.linkAccepted);
}

void Server::Drain() {
  Impl& i = *impl_;
  if (!i.game || i.game->Draining()) return;
  i.game->SetDraining();
  i.core.Log(LogLevel::Info, "draining: no new rooms; " + std::to_string(i.game->RoomCount()) +
                                 " hosted rooms run until they close");
  // When the link is not accepted yet, HandleFromMaster sends this notice after registration
  // instead.
  if (i.linkAccepted) i.core.Send(i.masterLink, GameServerDraining{});
}

ServerStats Server::Stats() const {
  ServerStats s = impl_->core.stats;
  s.connections = impl_->core.connections.size();
  s.clients = 0;
  for (const auto& [peer, c] : impl_->core.connections) {
    if (c.state == ConnectionState::Client) ++s.clients;
  }
  if (impl_->game) {
    s.rooms = impl_->game->RoomCount();
    s.playersInRooms = impl_->game->PlayerCount();
  }
  const TransportStats t = impl_->core.transport.Stats();
  // Worked out afresh, because the copy kept in the core is only renewed on a tick.
  s.sendFailures = t.sendFailures + t.sendDrops;
  s.datagramsDroppedByFaults = t.datagramsDropped;
  s.datagramsSkipped = t.datagramsSkipped;
  s.connectsRefused = t.connectsRefused;
  s.handshakesExpired = t.handshakesExpired;
  s.networkCycles = t.cycles;
  s.datagramsSent = t.datagramsSent;
  s.sendCalls = t.sendCalls;
  s.datagramsReceived = t.datagramsReceived;
  s.ackOnlySent = t.ackOnlySent;
  s.ackOnlyReceived = t.ackOnlyReceived;
  s.acksCarried = t.acksCarried;
  const LoadGovernor& governor = impl_->core.governor;
  s.serviceLoad = governor.Load();
  s.serviceLagMs = governor.LagMs();
  s.serviceLagRiseMs = governor.LagRiseMs();
  s.coreShare = governor.CoreShare();
  s.memberCostUs = governor.MemberCost() * 1e6;
  s.memberCostMeasured = governor.MemberCostLearned();
  s.projectedLoad = governor.ProjectedByMembers(s.playersInRooms, 0);
  s.flushIntervalMs = governor.FlushIntervalMs();
  return s;
}

const ServerConfig& Server::Config() const {
  return impl_->core.config;
}

// Config returns the stored value while the governor acts on its own, so both are set together.
void Server::SetCycleBudget(double budget) {
  impl_->core.config.cycleBudget = budget;
  impl_->core.governor.SetBudget(budget);
}

void Server::SetFaults(const FaultConfig& faults) {
  impl_->core.config.faults = faults;
  impl_->core.transport.SetFaults(faults);
}

}  // namespace roomnet
