#include "engine/core/Clock.h"

#include <algorithm>

namespace engine {

namespace {
// Fixed steps are owed when the scaled time reaches them; the slack absorbs rounding of sums like
// 3 x (1/60) so that a step due exactly now is not postponed to the next frame.
constexpr double STEP_SLACK = 1e-9;
}  // namespace

void Clock::UseRealTime() {
  virtual_ = false;
  start_ = last_ = std::chrono::steady_clock::now();
}

double Clock::realtimeSinceStartup() const {
  if (virtual_) return virtualRealtime_;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Clock::BeginFrame(double virtualDelta) {
  double unscaled = virtualDelta;
  if (!virtual_) {
    auto now = std::chrono::steady_clock::now();
    unscaled = std::chrono::duration<double>(now - last_).count();
    last_ = now;
  }
  unscaled = std::max(0.0, unscaled);
  virtualRealtime_ += unscaled;
  unscaledDeltaTime_ = unscaled;
  unscaledTime_ += unscaled;
  deltaTime_ = std::min(unscaled, maximumDeltaTime_) * timeScale_;
  time_ += deltaTime_;
}

bool Clock::NextFixedStep() {
  if (fixedTime_ + fixedDeltaTime_ > time_ + STEP_SLACK) {
    inFixedStep_ = false;
    return false;
  }
  fixedTime_ += fixedDeltaTime_;
  inFixedStep_ = true;
  return true;
}

}  // namespace engine
