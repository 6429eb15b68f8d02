/*
 * Steps many complete game Worlds at a fixed frame rate on a few threads, while other threads read
 * their counters. The constructor deals the clients into one group per thread, SetUp builds their
 * Worlds on the calling thread, and Start gives each group a thread that loops in Run until Stop
 * sets the flag and joins it. Run begins clients, steps them, polls their sessions and publishes
 * its sums through atomics; round trips and a master's failure go under mutex_. The calls belong
 * in the order SetUp, Start, Stop, and All hands out the clients themselves, so it waits for Stop.
 */
#include "LoadClients.h"

#include <algorithm>
#include <chrono>

#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "game/GameRuntime.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double SAMPLE_EVERY = 1;  // wall seconds between a client's round-trip samples
// A thread this far behind its frames stops trying to catch up and keeps the pace from where it is.
constexpr double GIVE_UP_BEHIND = 0.2;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

// Holding threads to the number of rooms leaves no group empty as long as there are at least as
// many clients as rooms, and SetUp takes its first master from the first group. With 10 clients, 4
// rooms and 2 threads, client 6 plays in room 2 on thread 0.
LoadClients::LoadClients(Settings settings) : settings_(std::move(settings)) {
  const int rooms = std::max(1, settings_.rooms);
  const int threads = std::clamp(settings_.threads, 1, rooms);
  for (int t = 0; t < threads; ++t) groups_.push_back(std::make_unique<Group>());
  for (int i = 0; i < settings_.clients; ++i) {
    auto c = std::make_unique<Client>();
    c->index = i;
    c->room = i % rooms;
    c->master = i < rooms;
    groups_[static_cast<size_t>(c->room % threads)]->clients.push_back(std::move(c));
  }
}

LoadClients::~LoadClients() {
  Stop();
}

bool LoadClients::SetUp(std::string& error, bool& badInput) {
  badInput = false;
  for (auto& group : groups_)
    for (auto& c : group->clients) {
      c->world = std::make_unique<engine::World>();
      engine::WorldScope scope{*c->world};
      game::ClientOptions options;
      options.headless = true;
      options.inMemoryPreferences = true;
      // Each client gets a seed of its own, counted from 1.
      options.seed = static_cast<unsigned>(c->index + 1);
      if (!game::SetUpClient(*c->world, options) || !c->world->LoadScene(c->world->FirstScene())) {
        error = "client " + std::to_string(c->index + 1) + " could not start (see the log above)";
        return false;
      }
      c->world->Step(FRAME);
    }
  // The first master checks the map and the rule for all; the others begin on their threads.
  Client& first = *groups_.front()->clients.front();
  // An error text from Begin means a refused map or rule. badInput is read off it before the
  // fallback text goes in, which would otherwise pass for bad input too.
  if (!Begin(first, error)) {
    badInput = !error.empty();
    if (error.empty()) error = "a client has no manager to play with";
    return false;
  }
  return true;
}

// On failure nothing is counted and begun stays false, so Run tries the client again in a later
// frame.
bool LoadClients::Begin(Client& c, std::string& badInput) {
  if (!c.session.Begin(*c.world, settings_.session(c), badInput)) return false;
  c.begun = true;
  c.seen = Phase::Connecting;
  counts_[static_cast<size_t>(Phase::Connecting)].fetch_add(1);
  begun_.fetch_add(1);
  return true;
}

// Moves a client from the counter of its last seen phase to that of its present one. The two
// change separately, so a reader can briefly find the client in neither.
void LoadClients::Count(Client& c) {
  const Phase now = c.session.phase();
  if (now == c.seen) return;
  counts_[static_cast<size_t>(c.seen)].fetch_sub(1);
  counts_[static_cast<size_t>(now)].fetch_add(1);
  if (now == Phase::Failed && c.master && c.seen != Phase::Playing) {
    std::lock_guard lock(mutex_);
    if (masterFailure_.empty()) masterFailure_ = c.session.failure();
  }
  c.seen = now;
}

void LoadClients::Start() {
  // Set before any thread exists, so the threads can read it without a lock.
  start_ = Clock::now();
  for (size_t t = 0; t < groups_.size(); ++t)
    threads_.emplace_back([this, t] { Run(*groups_[t], static_cast<int>(t)); });
}

void LoadClients::Stop() {
  stop_.store(true);
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

void LoadClients::Run(Group& group, int thread) {
  if (settings_.onThreadStart) settings_.onThreadStart(thread);
  // Clients of one room sit next to each other only by index order; find each one's master once.
  std::vector<Client*> masterOf(group.clients.size(), nullptr);
  for (size_t i = 0; i < group.clients.size(); ++i)
    for (auto& m : group.clients)
      if (m->master && m->room == group.clients[i]->room) masterOf[i] = m.get();
  const auto start = Clock::now();
  long stepped = 0;
  double due = 0;  // wall seconds since `start` at which the next frame is due
  while (!stop_.load(std::memory_order_relaxed)) {
    int begins = 0;
    engine::NetworkTraffic traffic{};
    std::vector<double> samples;
    const double now = Since(start_);
    for (size_t i = 0; i < group.clients.size(); ++i) {
      // Begin counts its client as Connecting before it returns, so the next client of this frame
      // already sees it in the limit.
      Client& c = *group.clients[i];
      // Masters first: each room exists before its other members look for it.
      if (!c.begun && begins < BEGINS_PER_FRAME && Count(Phase::Connecting) < settings_.maxConnecting &&
          (c.master || (masterOf[i] && masterOf[i]->session.phase() == Phase::Playing))) {
        std::string ignored;  // the masters' Begin already checked the map and the rule
        if (Begin(c, ignored)) ++begins;
      }
      engine::WorldScope scope{*c.world};
      c.world->Step(FRAME);
      auto& net = engine::NetworkService::Get(*c.world);
      const engine::NetworkTraffic t = net.Traffic();
      traffic.bytesSent += t.bytesSent;
      traffic.bytesReceived += t.bytesReceived;
      traffic.messagesReceived += t.messagesReceived;
      traffic.packetsSent += t.packetsSent;
      traffic.packetsReceived += t.packetsReceived;
      if (!c.begun) continue;
      c.session.Update();
      Count(c);
      if (c.session.phase() == Phase::Playing && now >= c.nextSample) {
        if (const int32_t rtt = net.RoundTripMs(); rtt >= 0) samples.push_back(rtt);
        c.nextSample = now + SAMPLE_EVERY;
      }
      if (settings_.afterFrame) settings_.afterFrame(c, thread);
    }
    // Stored rather than added, because every frame sums the whole group afresh.
    group.bytesSent.store(traffic.bytesSent);
    group.bytesReceived.store(traffic.bytesReceived);
    group.messagesReceived.store(traffic.messagesReceived);
    group.packetsSent.store(traffic.packetsSent);
    group.packetsReceived.store(traffic.packetsReceived);
    if (!samples.empty()) {
      std::lock_guard lock(mutex_);
      roundTrips_.insert(roundTrips_.end(), samples.begin(), samples.end());
    }
    group.frames.store(++stepped);
    frames_.fetch_add(1);
    // Keep to the game's pace: one frame of every client per frame of wall time, or as fast as it can.
    due += FRAME;
    // After 100 frames due is 2.0 s: at 1.97 s the thread sleeps 0.03 s, at 2.05 s it goes
    // straight on and catches up over the next frames.
    const double behind = Since(start) - due;
    if (behind < 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(-behind));
    } else {
      lateFrames_.fetch_add(1);
      // A thread 0.5 s behind moves due up to the present, so the missed frames are dropped
      // instead of run in a burst.
      if (behind > GIVE_UP_BEHIND) due += behind;
    }
  }
  for (auto& c : group.clients)
    if (c->begun) c->session.Leave();
}

std::string LoadClients::MasterFailure() const {
  std::lock_guard lock(mutex_);
  return masterFailure_;
}

// A thread that stepped 900 frames in 20 s has played 18 game seconds, a pace of 0.9. The -1 marks
// that no group has been looked at yet.
double LoadClients::Pace() const {
  const double wall = Since(start_);
  if (wall <= 0) return 0;
  double slowest = -1;
  for (const auto& g : groups_) {
    const double pace = static_cast<double>(g->frames.load()) * FRAME / wall;
    if (slowest < 0 || pace < slowest) slowest = pace;
  }
  return std::max(0.0, slowest);
}

engine::NetworkTraffic LoadClients::Traffic() const {
  engine::NetworkTraffic t{};
  for (const auto& g : groups_) {
    t.bytesSent += g->bytesSent.load();
    t.bytesReceived += g->bytesReceived.load();
    t.messagesReceived += g->messagesReceived.load();
    t.packetsSent += g->packetsSent.load();
    t.packetsReceived += g->packetsReceived.load();
  }
  return t;
}

std::vector<double> LoadClients::RoundTrips() const {
  std::lock_guard lock(mutex_);
  return roundTrips_;
}

std::vector<const LoadClients::Client*> LoadClients::All() const {
  std::vector<const Client*> out;
  for (const auto& g : groups_)
    for (const auto& c : g->clients) out.push_back(c.get());
  return out;
}
