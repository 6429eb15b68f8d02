#pragma once
// The runtime's clock. A World advances it once per frame: with a real clock from the steady system
// time (window play), or with a virtual clock by exactly the delta a headless run or a test asks for,
// as fast as the CPU allows.
#include <chrono>
#include <cstdint>

namespace engine {

class Clock {
 public:
  static constexpr double DEFAULT_FIXED_DELTA = 0.02;

  int64_t frameCount() const { return frameCount_; }
  // Scaled time at the start of this frame; inside a fixed step it is the fixed step's time.
  double time() const { return inFixedStep_ ? fixedTime_ : time_; }
  double unscaledTime() const { return unscaledTime_; }
  // Scaled frame delta; inside a fixed step it is fixedDeltaTime.
  double deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  double unscaledDeltaTime() const { return unscaledDeltaTime_; }
  double fixedDeltaTime() const { return fixedDeltaTime_; }
  double fixedTime() const { return fixedTime_; }
  // Unscaled seconds since the runtime started; real seconds for a real clock.
  double realtimeSinceStartup() const;
  double timeScale() const { return timeScale_; }
  double maximumDeltaTime() const { return maximumDeltaTime_; }
  bool inFixedStep() const { return inFixedStep_; }
  bool isVirtual() const { return virtual_; }

  void SetTimeScale(double scale) { timeScale_ = scale < 0 ? 0 : scale; }
  void SetFixedDeltaTime(double dt) { fixedDeltaTime_ = dt > 0 ? dt : DEFAULT_FIXED_DELTA; }
  void SetMaximumDeltaTime(double dt) { maximumDeltaTime_ = dt > 0 ? dt : 1.0 / 3.0; }
  void UseRealTime();
  void UseVirtualTime() { virtual_ = true; }

 private:
  friend class World;
  // Begins a frame; answers the unscaled delta the frame covers.
  void BeginFrame(double virtualDelta);
  bool NextFixedStep();  // true while another fixed step is owed; advances fixedTime
  void EndFixedSteps() { inFixedStep_ = false; }
  void EndFrame() { ++frameCount_; }

  int64_t frameCount_ = 0;
  double time_ = 0, unscaledTime_ = 0, deltaTime_ = 0, unscaledDeltaTime_ = 0;
  double fixedTime_ = 0, fixedDeltaTime_ = DEFAULT_FIXED_DELTA;
  double timeScale_ = 1, maximumDeltaTime_ = 1.0 / 3.0;
  double virtualRealtime_ = 0;
  bool inFixedStep_ = false;
  bool virtual_ = true;
  std::chrono::steady_clock::time_point start_{}, last_{};
};

}  // namespace engine
