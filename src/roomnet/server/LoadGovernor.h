#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace roomnet {

// Watches what the server's service cycle costs and steers by it. The cost is the thread CPU time
// spent inside services over wall time, in windows of WINDOW_US, smoothed: the share of one core the
// service uses. Beside it the governor watches how far the service runs behind its own schedule (its
// lag: how long the coalesced packets that fell due waited past their deadline), which CPU time alone
// misses when other processes take the core. Two decisions follow:
// - the coalescing interval widens (up to maxFlushMs) while the service is busy or behind and sending
//   is a good part of its cost, and narrows (down to minFlushMs) when it is quiet and on time, or when,
//   short of saturation, its cost is mostly elsewhere: a quiet server keeps its low latency, a busy one
//   sends fewer, fuller datagrams, and a cost that wider coalescing cannot cut (a flood of unusable
//   datagrams to read) leaves the latency alone;
// - new members and rooms are refused while the service runs behind, or while its lag rises fast
//   enough to pass the bound before those let in now would show in it, or while its projected cost
//   would pass the budget. Members cost what the streaming ones were measured to cost (before any
//   such measure, an estimate), counted for every member, idle or not: members who joined a fresh
//   server before their match began cost little until it starts. The budget is a share of the core
//   the service actually gets: on a core shared with other work, the thread waits to run (the
//   scheduler's run delay, which the caller reads), and only what it gets while it has work counts.
// Pure arithmetic on the samples it is given, so tests drive it with their own clock.
class LoadGovernor {
 public:
  static constexpr uint64_t WINDOW_US = 100000;
  // Shares of one core: above WIDEN_ABOVE the interval widens, below NARROW_BELOW it narrows. The
  // interval widens only once the core is well used, so a server carrying thousands of players keeps
  // the narrowest interval its core affords (latency is mostly the interval); the gap between the two
  // is wider than one step's change in cost, so the interval settles instead of swinging.
  static constexpr double WIDEN_ABOVE = 0.70;
  static constexpr double NARROW_BELOW = 0.50;
  // The share of the cost that must be sending for a wider interval to be worth its latency.
  static constexpr double MIN_SEND_SHARE = 0.4;
  // A service this busy has no time to spare: its interval never narrows, whatever the cost is, since
  // more datagrams would only take it further behind.
  static constexpr double SATURATED = 0.95;
  // A member's cost is learned from windows with at least this many members streaming, that many at
  // least half of all members, the service using at least LEARN_ABOVE of a core: below that the
  // fixed cost of the service (and of idle members) is too much of what is measured.
  static constexpr size_t MIN_LEARN_STREAMERS = 10;
  static constexpr double LEARN_ABOVE = 0.2;
  // The share of the lag samples of a window at or under the lag it reports.
  static constexpr double LAG_PERCENTILE = 0.9;
  // The lag's trend is its rise over this many windows; a rising lag is projected ADMIT_WINDOWS ahead
  // (as long as a new member takes to show), and only once it is past RISE_FLOOR of the bound, so
  // that a quiet server's jitter of a millisecond or two never refuses anyone.
  static constexpr size_t LAG_TREND_WINDOWS = 4;
  static constexpr double RISE_FLOOR = 0.25;
  // The share of the core the service gets is measured in windows where it was busy at least this
  // share of the wall time: a near-idle thread's few waits are wake-up latency, not a shared core.
  static constexpr double SHARE_LEARN_BUSY = 0.1;

  // Why CanAdmit says no.
  enum class Verdict : uint8_t {
    Admit,
    Behind,       // the service runs more than maxLagMs behind its schedule
    Rising,       // its lag rises fast enough to pass maxLagMs before new members show in it
    MemberCost,   // every member at the cost per member would take the service past the budget
    MeasuredCost  // the measured cost, with those just let in counted, would pass the budget
  };

  // minFlushMs 0 or maxFlushMs <= minFlushMs: the interval stays at minFlushMs. budget 0: admit always.
  // memberCostUs: what one member is taken to cost (CPU microseconds a second) until it is measured;
  // 0 projects nothing until it is. maxLagMs: the lag past which joins are refused and, from half of
  // it, the interval widens; 0 ignores the lag.
  LoadGovernor(uint32_t minFlushMs, uint32_t maxFlushMs, double budget, double memberCostUs = 0,
               uint32_t maxLagMs = 0);

  // One service ended at nowUs (steady clock) after busyUs of CPU time, sendUs of it sending what was
  // coalesced. Returns true when the coalescing interval changed.
  bool AddService(uint64_t nowUs, uint64_t busyUs, uint64_t sendUs);
  // A service whose whole cost was sending.
  bool AddService(uint64_t nowUs, uint64_t busyUs) { return AddService(nowUs, busyUs, busyUs); }
  // The service flushed packets lagUs after the earliest of them fell due.
  void NoteLag(uint64_t lagUs) { lags_.push_back(lagUs); }
  // The service's thread waited waitUs to run (runnable, its core busy with other work) during a
  // service; counted in the open window (note it before the service's AddService).
  void NoteRunWait(uint64_t waitUs) { windowWaitUs_ += waitUs; }
  // A member sent room traffic (streams, calls) in the open window; the caller notes each member once
  // a window, telling the windows apart by Windows().
  void NoteStreamer() { ++streamers_; }
  // Windows closed so far: the number of the window now open.
  uint64_t Windows() const { return windows_; }
  // Members in rooms now; weighs the streamers of a window.
  void SetMembers(size_t members) { members_ = members; }

  double Load() const { return load_; }            // smoothed share of one core, 0 until a window closed
  double SendShare() const { return sendShare_; }  // smoothed share of the cost that was sending
  double LagMs() const { return lagMs_; }          // smoothed LAG_PERCENTILE lag of the windows
  // How much the lag rose a window, over the last LAG_TREND_WINDOWS (negative: falling).
  double LagRiseMs() const;
  // The lag ADMIT_WINDOWS ahead at its current rise (the lag itself while it holds or falls).
  double ProjectedLagMs() const;
  // Share of one core the service gets while it has work: what it ran over what it ran and waited to,
  // smoothed; 1 until measured, drifting back to 1 while the service is too idle to measure it.
  double CoreShare() const { return coreShare_; }
  // The budget on the core the service gets: Budget() of CoreShare().
  double EffectiveBudget() const { return budget_ * coreShare_; }
  // Share of one core a member costs: learned, or the estimate until then.
  double MemberCost() const { return memberCost_; }
  bool MemberCostLearned() const { return learned_; }
  uint32_t FlushIntervalMs() const { return intervalMs_; }
  uint32_t MaxLagMs() const { return maxLagMs_; }
  bool Busy() const { return load_ >= NARROW_BELOW; }
  // Behind its schedule by more than half the lag bound: time for fewer, fuller datagrams.
  bool Late() const { return maxLagMs_ > 0 && lagMs_ > maxLagMs_ / 2.0; }
  double Budget() const { return budget_; }
  void SetBudget(double budget) { budget_ = budget; }

  // Whether `more` members can join the `players` in rooms now. Refused while the service lags past
  // maxLagMs or its projected lag does (ProjectedLagMs), or while `players + more` members at the cost
  // per member would pass the effective budget, or while the measured load would: a new member's cost shows
  // in the load only some windows after it joined, so those admitted lately are counted at the cost per
  // player of the others, and a burst of joins cannot all be let in against a load measured before any of
  // them arrived. Below half the budget the measured load lets every join in (a quiet server's cost per
  // player is mostly its fixed cost); the cost per member and the lag still hold.
  Verdict Judge(size_t players, size_t more = 1) const;
  bool CanAdmit(size_t players, size_t more = 1) const { return Judge(players, more) == Verdict::Admit; }
  // The measured cost Judge weighs against the budget.
  double Projected(size_t players, size_t more = 1) const;
  // What `players + more` members cost at the cost per member.
  double ProjectedByMembers(size_t players, size_t more = 1) const {
    return memberCost_ * static_cast<double>(players + more);
  }
  // A member or room was let in (CanAdmit said yes).
  void NoteAdmitted(size_t count = 1) { admits_[admitSlot_] += count; }
  // Members let in within the last ADMIT_WINDOWS windows.
  size_t RecentAdmits() const;
  // How many windows a new member's cost takes to show in the smoothed load, near enough.
  static constexpr size_t ADMIT_WINDOWS = 4;

 private:
  void CloseWindow(uint64_t nowUs);
  uint32_t minMs_, maxMs_, intervalMs_;
  double budget_;
  uint32_t maxLagMs_;
  double load_ = 0, sendShare_ = 1, lagMs_ = 0, coreShare_ = 1;
  double lagHistory_[LAG_TREND_WINDOWS + 1] = {};  // the lag at each of the last closes, ring
  size_t lagClosed_ = 0;                           // windows whose lag is in lagHistory_
  double memberCost_;
  bool learned_ = false;
  bool measured_ = false;
  uint64_t windowStartUs_ = 0, windowBusyUs_ = 0, windowSendUs_ = 0, windowWaitUs_ = 0;
  uint64_t windows_ = 0;
  size_t streamers_ = 0, members_ = 0;
  std::vector<uint64_t> lags_;         // of the open window
  size_t admits_[ADMIT_WINDOWS] = {};  // by window, the current one at admitSlot_
  size_t admitSlot_ = 0;
  bool started_ = false;
};

}  // namespace roomnet
