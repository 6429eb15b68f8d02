#pragma once
// Runs the routines of one World. Internal to the engine core; components use StartRoutine.
#include <memory>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class Clock;
class Component;

class RoutineRunner {
 public:
  uint64_t id = 0;
  Component* owner = nullptr;
  Routine::Handle root;
  std::coroutine_handle<> leaf;
  RoutineWait wait;
  bool finished = false;
  bool stopped = false;
  bool executing = false;
};

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Clock& clock) : clock_(clock) {}
  ~RoutineScheduler();

  RoutineHandle Start(Component* owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(Component* owner);
  bool IsRunning(RoutineHandle handle) const;
  size_t RunningCount(const Component* owner) const;

  void ResumeAfterUpdate();
  void ResumeEndOfFrame();
  // Frees the frames of ended routines; safe whenever no routine of theirs is executing.
  void Collect();

  // Called from the awaiters of the running routine.
  void BeginWait(RoutineWait wait);
  // A wait begun outside a frame (set-up code) counts from before the next frame.
  void SetInFrame(bool inFrame) { inFrame_ = inFrame; }
  static RoutineScheduler* Current();

 private:
  void Resume(RoutineRunner& r);
  bool Ready(const RoutineWait& w) const;

  const Clock& clock_;
  std::vector<std::unique_ptr<RoutineRunner>> runners_;
  uint64_t nextId_ = 0;
  uint64_t endOfFramePasses_ = 0;
  bool inEndOfFrame_ = false;
  bool inFrame_ = false;
};

namespace detail {
RoutineRunner* CurrentRunner();
}

}  // namespace engine
