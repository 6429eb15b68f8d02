#pragma once

#include <cstddef>
#include <cstdint>

namespace roomnet {

// Watches what the server's service cycle costs and steers by it. The cost is the thread CPU time
// spent inside services over wall time, in windows of WINDOW_US, smoothed: the share of one core the
// service uses. Two decisions follow from it:
// - the coalescing interval widens (up to maxFlushMs) while the service is busy and sending is a
//   good part of its cost, and narrows (down to minFlushMs) when it is quiet, or when, short of
//   saturation, its cost is mostly elsewhere: a quiet server keeps its low latency, a busy one sends
//   fewer, fuller datagrams, and a cost that wider coalescing cannot cut (a flood of unusable
//   datagrams to read) leaves the latency alone;
// - new members and rooms are refused while one more player would take the cost over the budget.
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

  // minFlushMs 0 or maxFlushMs <= minFlushMs: the interval stays at minFlushMs. budget 0: admit always.
  LoadGovernor(uint32_t minFlushMs, uint32_t maxFlushMs, double budget);

  // One service ended at nowUs (steady clock) after busyUs of CPU time, sendUs of it sending what was
  // coalesced. Returns true when the coalescing interval changed.
  bool AddService(uint64_t nowUs, uint64_t busyUs, uint64_t sendUs);
  // A service whose whole cost was sending.
  bool AddService(uint64_t nowUs, uint64_t busyUs) { return AddService(nowUs, busyUs, busyUs); }

  double Load() const { return load_; }            // smoothed share of one core, 0 until a window closed
  double SendShare() const { return sendShare_; }  // smoothed share of the cost that was sending
  uint32_t FlushIntervalMs() const { return intervalMs_; }
  bool Busy() const { return load_ >= NARROW_BELOW; }
  double Budget() const { return budget_; }
  void SetBudget(double budget) { budget_ = budget; }
  // Whether `more` players can join the `players` served now without the projected cost going over
  // the budget. A new member's cost shows in the load only some windows after it joined, so those
  // admitted lately are counted at the cost per player of the others: a burst of joins cannot all be
  // let in against a load measured before any of them arrived. Below half the budget all are let in.
  bool CanAdmit(size_t players, size_t more = 1) const;
  // The cost CanAdmit weighs against the budget.
  double Projected(size_t players, size_t more = 1) const;
  // A member or room was let in (CanAdmit said yes).
  void NoteAdmitted(size_t count = 1) { admits_[admitSlot_] += count; }
  // Members let in within the last ADMIT_WINDOWS windows.
  size_t RecentAdmits() const;
  // How many windows a new member's cost takes to show in the smoothed load, near enough.
  static constexpr size_t ADMIT_WINDOWS = 4;

 private:
  uint32_t minMs_, maxMs_, intervalMs_;
  double budget_;
  double load_ = 0, sendShare_ = 1;
  bool measured_ = false;
  uint64_t windowStartUs_ = 0, windowBusyUs_ = 0, windowSendUs_ = 0;
  size_t admits_[ADMIT_WINDOWS] = {};  // by window, the current one at admitSlot_
  size_t admitSlot_ = 0;
  bool started_ = false;
};

}  // namespace roomnet
