#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//   engine::Routine Blink() { while (true) { Toggle(); co_await engine::Seconds(0.5); } }
//   auto handle = StartRoutine(Blink());
//
// StartRoutine runs the routine at once up to its first co_await. Afterwards it resumes on the main
// thread: Seconds/RealSeconds/NextFrame/Until after every Update of a later frame (never in the frame
// it started waiting), EndOfFrame after LateUpdate and rendering of the current frame. Awaiting another
// Routine runs it at once and continues when it ends. A routine ends with its component: when the
// component is destroyed or its object deactivated (not when only the component is disabled), or on
// StopRoutine. An exception escaping a routine is logged and ends that routine.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

class RoutineRunner;

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    RoutineRunner* runner = nullptr;
    std::coroutine_handle<> continuation;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  bool valid() const { return static_cast<bool>(handle_); }
  Handle Release() { return std::exchange(handle_, {}); }

  // Awaiting a routine inside another runs it as part of the same chain.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept;
  void await_resume() const noexcept {}

 private:
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// What a suspended routine waits for.
struct RoutineWait {
  enum class Kind { None, ScaledTime, RealTime, NextFrame, EndOfFrame, Until };
  Kind kind = Kind::None;
  double until = 0;        // time to reach (scaled or unscaled)
  int64_t sinceFrame = 0;  // frame in which the wait began
  uint64_t endOfFramePass = 0;
  std::function<bool()> predicate;
};

namespace detail {
// Sets the current routine's wait; defined in the runtime.
void BeginWait(RoutineWait wait);
}  // namespace detail

struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) { detail::BeginWait(std::move(wait)); }
  void await_resume() const noexcept {}
};

// Waits scaled seconds (stops while the time scale is 0).
WaitAwaiter Seconds(double seconds);
// Waits unscaled seconds.
WaitAwaiter RealSeconds(double seconds);
// Resumes after Update of the next frame.
WaitAwaiter NextFrame();
// Resumes at the end of the current frame, after LateUpdate and rendering.
WaitAwaiter EndOfFrame();
// Resumes after the first Update (of a later frame) in which the predicate is true.
WaitAwaiter Until(std::function<bool()> predicate);

// Identifies a started routine; stays valid (and reads not running) after the routine ends.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(uint64_t id) : id_(id) {}
  uint64_t id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }

 private:
  uint64_t id_ = 0;
};

}  // namespace engine
