#include "roomnet/server/LoadGovernor.h"

#include <algorithm>

namespace roomnet {

namespace {
// How much of the newest window the smoothed load takes: a change shows within a few windows, one
// unusual window does not swing the interval.
constexpr double NEW_WINDOW_WEIGHT = 0.5;
// A member's cost follows a costlier window at once, nearly, and a cheaper one slowly (a tenth of the
// way in a second): it is kept from the busiest recent windows, and a lull between matches does not
// talk the server into more members than their next match will let it carry.
constexpr double COST_RISE_WEIGHT = 0.5;
constexpr double COST_FALL_WEIGHT = 0.01;
// A window too idle to weigh the core share brings it a little back towards the whole core (most of
// the way in ten seconds): a server whose neighbour left, and whose members wait idle, is not held
// to the share it had while both were busy.
constexpr double SHARE_RECOVERY_WEIGHT = 0.02;
}  // namespace

LoadGovernor::LoadGovernor(uint32_t minFlushMs, uint32_t maxFlushMs, double budget, double memberCostUs,
                           uint32_t maxLagMs)
    : minMs_(minFlushMs),
      maxMs_(minFlushMs == 0 ? 0 : std::max(minFlushMs, maxFlushMs)),
      intervalMs_(minFlushMs),
      budget_(budget),
      maxLagMs_(maxLagMs),
      memberCost_(std::max(0.0, memberCostUs) / 1e6) {}

bool LoadGovernor::AddService(uint64_t nowUs, uint64_t busyUs, uint64_t sendUs) {
  if (!started_) {
    started_ = true;
    windowStartUs_ = nowUs;
  }
  windowBusyUs_ += busyUs;
  windowSendUs_ += std::min(sendUs, busyUs);
  if (nowUs < windowStartUs_ + WINDOW_US) return false;
  const uint32_t before = intervalMs_;
  CloseWindow(nowUs);
  // Widening fast relieves a server that is filling up; narrowing slowly keeps it from swinging back
  // into the load that widened it. Wider coalescing only cuts the cost of sending. A service behind its
  // schedule with CPU to spare is short of the core it shares: fewer datagrams need less of it.
  const bool sending = sendShare_ >= MIN_SEND_SHARE;
  const bool late = Late();
  if ((load_ > WIDEN_ABOVE || late) && sending) {
    intervalMs_ = std::min(maxMs_, std::max(intervalMs_ + 1, intervalMs_ * 5 / 4));
  } else if (!late && (load_ < NARROW_BELOW || (!sending && load_ < SATURATED)) && intervalMs_ > minMs_) {
    intervalMs_ = std::max(minMs_, std::min(intervalMs_ - 1, intervalMs_ * 9 / 10));
  }
  return intervalMs_ != before;
}

void LoadGovernor::CloseWindow(uint64_t nowUs) {
  const double sample = static_cast<double>(windowBusyUs_) / static_cast<double>(nowUs - windowStartUs_);
  const double sendSample =
      windowBusyUs_ > 0 ? static_cast<double>(windowSendUs_) / static_cast<double>(windowBusyUs_) : 1.0;
  // A window with nothing due was not behind anything.
  double lagSample = 0;
  if (!lags_.empty()) {
    const auto at =
        lags_.begin() + static_cast<std::ptrdiff_t>(LAG_PERCENTILE * static_cast<double>(lags_.size() - 1));
    std::nth_element(lags_.begin(), at, lags_.end());
    lagSample = static_cast<double>(*at) / 1000.0;
  }
  const double wall = static_cast<double>(nowUs - windowStartUs_);
  if (static_cast<double>(windowBusyUs_) >= SHARE_LEARN_BUSY * wall) {
    const double ran = static_cast<double>(windowBusyUs_);
    const double share = std::min(1.0, ran / (ran + static_cast<double>(windowWaitUs_)));
    coreShare_ += NEW_WINDOW_WEIGHT * (share - coreShare_);
  } else {
    coreShare_ += SHARE_RECOVERY_WEIGHT * (1.0 - coreShare_);
  }
  load_ = measured_ ? load_ + NEW_WINDOW_WEIGHT * (sample - load_) : sample;
  sendShare_ = measured_ ? sendShare_ + NEW_WINDOW_WEIGHT * (sendSample - sendShare_) : sendSample;
  lagMs_ = measured_ ? lagMs_ + NEW_WINDOW_WEIGHT * (lagSample - lagMs_) : lagSample;
  measured_ = true;
  lagHistory_[lagClosed_ % (LAG_TREND_WINDOWS + 1)] = lagMs_;
  ++lagClosed_;
  if (streamers_ >= MIN_LEARN_STREAMERS && streamers_ * 2 >= members_ && sample >= LEARN_ABOVE) {
    // Everything the window cost is put on its streamers: an over- rather than an underestimate.
    const double cost = sample / static_cast<double>(streamers_);
    if (!learned_) {
      memberCost_ = cost;
    } else {
      memberCost_ += (cost > memberCost_ ? COST_RISE_WEIGHT : COST_FALL_WEIGHT) * (cost - memberCost_);
    }
    learned_ = true;
  }
  ++windows_;
  streamers_ = 0;
  lags_.clear();
  admitSlot_ = (admitSlot_ + 1) % ADMIT_WINDOWS;
  admits_[admitSlot_] = 0;
  windowStartUs_ = nowUs;
  windowBusyUs_ = windowSendUs_ = windowWaitUs_ = 0;
}

double LoadGovernor::LagRiseMs() const {
  if (lagClosed_ < 2) return 0;
  // Over as many windows as have closed, up to LAG_TREND_WINDOWS.
  const size_t span = std::min(lagClosed_ - 1, LAG_TREND_WINDOWS);
  const double then = lagHistory_[(lagClosed_ - 1 - span) % (LAG_TREND_WINDOWS + 1)];
  return (lagMs_ - then) / static_cast<double>(span);
}

double LoadGovernor::ProjectedLagMs() const {
  return lagMs_ + std::max(0.0, LagRiseMs()) * static_cast<double>(ADMIT_WINDOWS);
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

LoadGovernor::Verdict LoadGovernor::Judge(size_t players, size_t more) const {
  if (budget_ <= 0) return Verdict::Admit;
  if (maxLagMs_ > 0 && lagMs_ > maxLagMs_) return Verdict::Behind;
  // Those let in now show in the lag only windows later: a lag on its way past the bound refuses
  // them before it gets there.
  if (maxLagMs_ > 0 && lagMs_ >= RISE_FLOOR * maxLagMs_ && ProjectedLagMs() > maxLagMs_)
    return Verdict::Rising;
  const double budget = EffectiveBudget();
  if (ProjectedByMembers(players, more) > budget) return Verdict::MemberCost;
  if (!measured_) return Verdict::Admit;
  // A quiet server's cost per player is mostly its fixed cost: it must not turn a burst away.
  if (players > 0 && load_ <= budget / 2) return Verdict::Admit;
  return Projected(players, more) <= budget ? Verdict::Admit : Verdict::MeasuredCost;
}

}  // namespace roomnet
