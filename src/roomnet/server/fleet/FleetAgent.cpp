/*
 * Drives a game server through its fleet lifecycle as a state machine that Step advances. Step
 * takes finished SDK answers from the worker, lets Answered update the state, samples the server's
 * load, and submits whatever the current phase calls for. The worker thread only runs the blocking
 * requests; the phase, the per-call state and the server are touched on the agent's own thread,
 * and the two sides meet in two queues under one mutex. Each kind of call has a CallState whose
 * busy flag is set by Submit and cleared by Answered, which keeps a second one from being queued.
 * Run is the ready-made loop around this.
 */
#include "roomnet/server/fleet/FleetAgent.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "roomnet/server/fleet/AgonesSdk.h"

namespace roomnet {
namespace {

// The hosted rooms and players are read from the server this often (reading them walks its tables);
// a drain reads them at once.
constexpr uint64_t LOAD_CHECK_MS = 100;
constexpr uint32_t RUN_SERVICE_MS = 50;

// Indexed by Call, so the order must match that enum; CALLS is the count and has no entry.
const char* CALL_NAMES[] = {"reading the GameServer record",
                            "Ready",
                            "Health",
                            "Allocate",
                            "the rooms label",
                            "the players label",
                            "Shutdown"};

// Shows a decimal only when it is needed: 60000 gives "60 s" and 1500 gives "1.5 s".
std::string Seconds(uint64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, ms % 1000 ? "%.1f s" : "%.0f s", static_cast<double>(ms) / 1000.0);
  return text;
}

}  // namespace

const char* FleetPhaseName(FleetPhase phase) {
  switch (phase) {
    case FleetPhase::Discovering:
      return "discovering";
    case FleetPhase::Registering:
      return "registering";
    case FleetPhase::Serving:
      return "serving";
    case FleetPhase::Draining:
      return "draining";
    case FleetPhase::ShuttingDown:
      return "shutting down";
    case FleetPhase::Finished:
      return "finished";
  }
  // Reached only by a value that is none of the enumerators, such as one cast from a number.
  return "?";
}

// Runs SDK calls one after another on its own thread, so that a slow or silent SDK never holds up the
// server's loop. The agent submits at most one call of each kind at a time.
struct FleetAgent::Worker {
  struct Request {
    Call call;
    std::string value;
  };
  struct Answer {
    Call call;
    SdkAnswer answer;
  };

  Worker(const FleetOptions& options)
      : sdk(options.sdkHost, options.sdkPort, options.requestTimeoutMs), thread([this] { Loop(); }) {}

  // Waits for a request already running, so destruction can take as long as that call does;
  // requests still queued are dropped.
  ~Worker() {
    {
      std::lock_guard lock(mutex);
      quit = true;
    }
    wake.notify_all();
    thread.join();
  }

  void Submit(Call call, std::string value) {
    {
      std::lock_guard lock(mutex);
      requests.push_back({call, std::move(value)});
    }
    wake.notify_all();
  }

  // Hands over all finished answers at once and leaves the queue empty, holding the lock only for
  // the swap.
  std::deque<Answer> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(answers, {});
  }

  void Loop() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return quit || !requests.empty(); });
      // Checked before the queue is looked at, so quitting does not first work through the
      // remaining requests.
      if (quit) return;
      Request r = std::move(requests.front());
      requests.pop_front();
      // The lock is released during the HTTP call; otherwise Submit and Take would block the
      // server's loop for as long as the SDK is silent.
      lock.unlock();
      SdkAnswer answer = Execute(r);
      lock.lock();
      answers.push_back({r.call, std::move(answer)});
    }
  }

  SdkAnswer Execute(const Request& r) {
    switch (r.call) {
      case GET_GAME_SERVER:
        return sdk.GetGameServer();
      case READY:
        return sdk.Ready();
      case HEALTH:
        return sdk.Health();
      case ALLOCATE:
        return sdk.Allocate();
      case ROOMS_LABEL:
        return sdk.SetLabel("rooms", r.value);
      case PLAYERS_LABEL:
        return sdk.SetLabel("players", r.value);
      case SHUTDOWN:
        return sdk.Shutdown();
      case CALLS:
        break;
    }
    return SdkAnswer{false, "unknown call", {}};
  }

  AgonesSdk sdk;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Request> requests;
  std::deque<Answer> answers;
  bool quit = false;
  std::thread thread;  // last: starts once the rest is built
};

// The worker is built from options_, not from the parameter, which has been moved from by then.
// This relies on options_ being declared before worker_.
FleetAgent::FleetAgent(Server& server, FleetOptions options)
    : server_(server), options_(std::move(options)), worker_(std::make_unique<Worker>(options_)) {
  Log(LogLevel::Info, "fleet: Agones SDK at " + options_.sdkHost + ":" + std::to_string(options_.sdkPort) +
                          "; reading the GameServer record");
}

// Worker is complete only in this file, so unique_ptr can delete it here; doing so joins the
// thread.
FleetAgent::~FleetAgent() = default;

uint64_t FleetAgent::Now() const {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is changed, so intervals and deadlines
  // hold.
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void FleetAgent::Log(LogLevel level, const std::string& line) const {
  if (options_.log) {
    options_.log(level, line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

void FleetAgent::Submit(Call call, const std::string& value) {
  calls_[call].busy = true;
  // Kept until the answer arrives, so that Answered knows which label value was accepted.
  calls_[call].value = value;
  worker_->Submit(call, value);
}

void FleetAgent::Succeeded(Call call) {
  CallState& c = calls_[call];
  c.delayMs = 0;
  c.nextMs = 0;
  // Only a call whose failure was logged reports its recovery; ordinary successes stay quiet.
  if (c.loggedInPhase >= 0) {
    Log(LogLevel::Info, std::string("fleet: ") + CALL_NAMES[call] + " works again");
    c.loggedInPhase = -1;
  }
}

void FleetAgent::Failed(Call call, const std::string& error) {
  CallState& c = calls_[call];
  // With the default limits the waits run 250, 500, 1000, 2000, 4000, 8000 and then 10000 ms,
  // until Succeeded sets the delay back to 0.
  c.delayMs = c.delayMs == 0 ? options_.retryMinMs : std::min(c.delayMs * 2, options_.retryMaxMs);
  c.nextMs = Now() + c.delayMs;
  // Repeated failures in one phase are logged once; a failure in a later phase is logged again.
  if (c.loggedInPhase != static_cast<int>(phase_)) {
    c.loggedInPhase = static_cast<int>(phase_);
    Log(LogLevel::Warning, std::string("fleet: ") + CALL_NAMES[call] + " failed: " + error +
                               "; retrying (the rooms are served meanwhile)");
  }
}

// Clears busy first, on success and failure alike, since a call left busy would never be submitted
// again.
void FleetAgent::Answered(Call call, bool ok, const std::string& error, const std::string& body) {
  calls_[call].busy = false;
  if (!ok) return Failed(call, error);
  switch (call) {
    case GET_GAME_SERVER: {
      std::string why;
      auto endpoint = ReadPublicEndpoint(body, options_.portName, &why);
      // A record that arrives but lacks the address or port counts as a failed call, so it is read
      // again after the backoff.
      if (!endpoint) return Failed(call, why);
      Succeeded(call);
      // A drain may have begun while the record was being read; going on would move the phase back
      // from Draining to Registering.
      if (phase_ != FleetPhase::Discovering) return;
      server_.SetPublicAddress(endpoint->host, endpoint->port);
      Log(LogLevel::Info, "fleet: public address " + endpoint->host + ":" + std::to_string(endpoint->port) +
                              " from the GameServer record; registering with the master under it");
      Enter(FleetPhase::Registering);
      return;
    }
    case READY:
      Succeeded(call);
      if (!ready_) Log(LogLevel::Info, "fleet: Ready: the fleet may send players here");
      ready_ = true;
      return;
    case ALLOCATE:
      Succeeded(call);
      if (!allocated_) Log(LogLevel::Info, "fleet: allocated for its first room");
      allocated_ = true;
      return;
    case ROOMS_LABEL:
      Succeeded(call);
      // The text came from std::to_string in Publish, and busy kept it from being replaced
      // meanwhile, so it parses and is the value that was sent.
      publishedRooms_ = std::stoll(calls_[call].value);
      return;
    case PLAYERS_LABEL:
      Succeeded(call);
      publishedPlayers_ = std::stoll(calls_[call].value);
      return;
    case SHUTDOWN:
      Succeeded(call);
      Log(LogLevel::Info, "fleet: Shutdown accepted; stopping");
      Enter(FleetPhase::Finished);
      return;
    case HEALTH:
    case CALLS:
      Succeeded(call);
      return;
  }
}

// Stamps the start of the two phases that have a time limit, which Step measures from these times.
void FleetAgent::Enter(FleetPhase phase) {
  phase_ = phase;
  const uint64_t now = Now();
  if (phase == FleetPhase::Draining) drainStartMs_ = now;
  if (phase == FleetPhase::ShuttingDown) shutdownStartMs_ = now;
}

void FleetAgent::ReadLoad() {
  nextLoadCheckMs_ = Now() + LOAD_CHECK_MS;
  const ServerStats stats = server_.Stats();
  rooms_ = stats.rooms;
  players_ = stats.playersInRooms;
}

void FleetAgent::BeginDrain(const std::string& why) {
  // Relies on the order of the FleetPhase enumerators: from Draining on, a repeated request
  // changes nothing and does not restart the grace period.
  if (phase_ >= FleetPhase::Draining) return;
  server_.Drain();
  // Whether rooms are left decides the next step: count them now, not at the last sample.
  ReadLoad();
  Log(LogLevel::Info, "fleet: draining (" + why + "): no new rooms; " + std::to_string(rooms_) +
                          " running rooms get up to " + Seconds(options_.drainGraceMs) + " to end");
  Enter(FleetPhase::Draining);
}

// Sends only the counts that differ from the last accepted ones. These start at -1, so a count of
// 0 is published too. A failed label leaves its old value in place and is therefore sent again
// after the publish interval, not after the backoff.
void FleetAgent::Publish(uint64_t rooms, uint64_t players) {
  const uint64_t now = Now();
  if (now < nextPublishMs_) return;
  bool sent = false;
  if (static_cast<int64_t>(rooms) != publishedRooms_ && !calls_[ROOMS_LABEL].busy) {
    Submit(ROOMS_LABEL, std::to_string(rooms));
    sent = true;
  }
  if (static_cast<int64_t>(players) != publishedPlayers_ && !calls_[PLAYERS_LABEL].busy) {
    Submit(PLAYERS_LABEL, std::to_string(players));
    sent = true;
  }
  // Both labels share one interval, and it starts only when something was sent, so a change after
  // a quiet spell goes out at once.
  if (sent) nextPublishMs_ = now + options_.publishIntervalMs;
}

void FleetAgent::Step() {
  for (auto& a : worker_->Take()) Answered(a.call, a.answer.ok, a.answer.error, a.answer.body);
  if (phase_ == FleetPhase::Finished) return;
  // Read after the answers are handled, so a start time stamped by them is not later than now and
  // the unsigned subtractions below cannot wrap.
  const uint64_t now = Now();
  if (now >= nextLoadCheckMs_) ReadLoad();
  if (rooms_ > 0) {
    // Stays true for good: it separates a server that has emptied from one that has not hosted
    // yet.
    hosted_ = true;
    emptySinceMs_ = 0;
  } else if (emptySinceMs_ == 0) {
    // Zero means that no empty spell is being timed, so the start is noted once and kept until a
    // room appears.
    emptySinceMs_ = now;
  }
  auto due = [&](Call call) { return !calls_[call].busy && now >= calls_[call].nextMs; };

  // Until the SDK has answered once, asking it anything else only adds failures to the log.
  if (phase_ != FleetPhase::Discovering) {
    // Pings keep their fixed interval even after failures; the backoff is not consulted here.
    if (now >= nextHealthMs_ && !calls_[HEALTH].busy) {
      Submit(HEALTH);
      nextHealthMs_ = now + options_.healthIntervalMs;
    }
    // Labels stop once Shutdown is being asked for, while the health pings go on.
    if (phase_ <= FleetPhase::Draining) Publish(rooms_, players_);
  }

  switch (phase_) {
    case FleetPhase::Discovering:
      if (due(GET_GAME_SERVER)) Submit(GET_GAME_SERVER);
      break;
    case FleetPhase::Registering:
      if (server_.CanHostRooms()) Enter(FleetPhase::Serving);
      break;
    case FleetPhase::Serving:
      if (!ready_ && due(READY)) Submit(READY);
      // Allocation waits until Ready has been accepted, even if a room arrived earlier; hosted_
      // remembers that room should it end first.
      if (ready_ && hosted_ && !allocated_ && due(ALLOCATE)) Submit(ALLOCATE);
      // With the default of 60000 ms, a server whose last room ended at 100000 begins to drain at
      // 160000. One that has hosted nothing is left running.
      if (hosted_ && rooms_ == 0 && options_.idleShutdownMs > 0 &&
          now - emptySinceMs_ >= options_.idleShutdownMs) {
        BeginDrain("empty for " + Seconds(options_.idleShutdownMs));
      }
      break;
    case FleetPhase::Draining:
      if (rooms_ == 0) {
        Log(LogLevel::Info, "fleet: no rooms left; asking the fleet to Shutdown");
        Enter(FleetPhase::ShuttingDown);
      } else if (now - drainStartMs_ >= options_.drainGraceMs) {
        Log(LogLevel::Warning, "fleet: the drain's grace of " + Seconds(options_.drainGraceMs) +
                                   " is over with " + std::to_string(rooms_) +
                                   " rooms running; asking the fleet to Shutdown");
        Enter(FleetPhase::ShuttingDown);
      }
      break;
    case FleetPhase::ShuttingDown:
      if (due(SHUTDOWN)) {
        // The first attempt goes out on the first step of this phase, and later ones follow the
        // backoff.
        Submit(SHUTDOWN);
      } else if (!calls_[SHUTDOWN].busy && now - shutdownStartMs_ >= options_.shutdownGiveUpMs) {
        Log(LogLevel::Error, "fleet: Shutdown kept failing for " + Seconds(options_.shutdownGiveUpMs) +
                                 "; stopping without it");
        Enter(FleetPhase::Finished);
      }
      break;
    case FleetPhase::Finished:
      break;
  }
}

// Setting stop leaves at once without a Shutdown call, whereas drain goes through the phases up to
// Finished. Relaxed loads are enough because the flags guard no other data. The server is stopped
// on either way out.
void FleetAgent::Run(const std::atomic<bool>& stop, const std::atomic<bool>& drain) {
  while (!stop.load(std::memory_order_relaxed) && !Finished()) {
    server_.Service(RUN_SERVICE_MS);
    // The flag stays set, so this runs on each turn; BeginDrain ignores the repeats.
    if (drain.load(std::memory_order_relaxed)) BeginDrain("the fleet asked it to stop");
    Step();
  }
  server_.Stop();
}

}  // namespace roomnet
