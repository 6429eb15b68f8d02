#include "roomnet/server/LoadGovernor.h"

#include <algorithm>

namespace roomnet {

namespace {
// How much of the newest window the smoothed load takes: a change shows within a few windows, one
// unusual window does not swing the interval.
constexpr double NEW_WINDOW_WEIGHT = 0.5;
}  // namespace

LoadGovernor::LoadGovernor(uint32_t minFlushMs, uint32_t maxFlushMs, double budget)
    : minMs_(minFlushMs),
      maxMs_(minFlushMs == 0 ? 0 : std::max(minFlushMs, maxFlushMs)),
      intervalMs_(minFlushMs),
      budget_(budget) {}

bool LoadGovernor::AddService(uint64_t nowUs, uint64_t busyUs, uint64_t sendUs) {
  if (!started_) {
    started_ = true;
    windowStartUs_ = nowUs;
  }
  windowBusyUs_ += busyUs;
  windowSendUs_ += std::min(sendUs, busyUs);
  if (nowUs < windowStartUs_ + WINDOW_US) return false;
  const double sample = static_cast<double>(windowBusyUs_) / static_cast<double>(nowUs - windowStartUs_);
  const double sendSample =
      windowBusyUs_ > 0 ? static_cast<double>(windowSendUs_) / static_cast<double>(windowBusyUs_) : 1.0;
  load_ = measured_ ? load_ + NEW_WINDOW_WEIGHT * (sample - load_) : sample;
  sendShare_ = measured_ ? sendShare_ + NEW_WINDOW_WEIGHT * (sendSample - sendShare_) : sendSample;
  measured_ = true;
  admitSlot_ = (admitSlot_ + 1) % ADMIT_WINDOWS;
  admits_[admitSlot_] = 0;
  windowStartUs_ = nowUs;
  windowBusyUs_ = windowSendUs_ = 0;
  const uint32_t before = intervalMs_;
  // Widening fast relieves a server that is filling up; narrowing slowly keeps it from swinging back
  // into the load that widened it. Wider coalescing only cuts the cost of sending.
  const bool sending = sendShare_ >= MIN_SEND_SHARE;
  if (load_ > WIDEN_ABOVE && sending) {
    intervalMs_ = std::min(maxMs_, std::max(intervalMs_ + 1, intervalMs_ * 5 / 4));
  } else if ((load_ < NARROW_BELOW || (!sending && load_ < SATURATED)) && intervalMs_ > minMs_) {
    intervalMs_ = std::max(minMs_, std::min(intervalMs_ - 1, intervalMs_ * 9 / 10));
  }
  return intervalMs_ != before;
}

size_t LoadGovernor::RecentAdmits() const {
  size_t n = 0;
  for (size_t a : admits_) n += a;
  return n;
}

double LoadGovernor::Projected(size_t players, size_t more) const {
  if (players == 0) return load_;
  const size_t recent = std::min(RecentAdmits(), players);
  const size_t settled = players - recent;
  const double perPlayer = load_ / static_cast<double>(settled > 0 ? settled : players);
  return load_ + perPlayer * static_cast<double>(recent + more);
}

bool LoadGovernor::CanAdmit(size_t players, size_t more) const {
  if (budget_ <= 0 || !measured_) return true;
  // A quiet server's cost per player is mostly its fixed cost: it must not turn a burst away.
  if (players > 0 && load_ <= budget_ / 2) return true;
  return Projected(players, more) <= budget_;
}

}  // namespace roomnet
