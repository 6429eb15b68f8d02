/*
 * Drives coroutine chains by polling. Start takes over a routine's frame and resumes it at once;
 * an awaiter then records through BeginWait what the routine waits for, and the two per-frame
 * passes resume those whose wait is over. A runner's leaf is the innermost frame of its chain, the
 * one to resume, while its root is the frame that gets destroyed. Stopping and finishing only set
 * flags; Collect frees the frames later, when they are not executing.
 */
#include "engine/core/RoutineScheduler.h"

#include <exception>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
thread_local RoutineRunner* currentRunner = nullptr;
thread_local RoutineScheduler* currentScheduler = nullptr;

// Marks a runner as current while its code runs. The previous values are restored because a
// running routine may start another, which nests a second scope inside the first.
struct RunnerScope {
  RoutineRunner* prevRunner;
  RoutineScheduler* prevScheduler;
  RoutineRunner& r;
  RunnerScope(RoutineRunner& runner, RoutineScheduler* s)
      : prevRunner(currentRunner), prevScheduler(currentScheduler), r(runner) {
    currentRunner = &runner;
    currentScheduler = s;
    r.executing = true;
  }
  ~RunnerScope() {
    r.executing = false;
    currentRunner = prevRunner;
    currentScheduler = prevScheduler;
  }
};
}  // namespace

RoutineRunner* detail::CurrentRunner() {
  return currentRunner;
}
RoutineScheduler* RoutineScheduler::Current() {
  return currentScheduler;
}

void detail::BeginWait(RoutineWait wait) {
  if (auto* s = RoutineScheduler::Current()) {
    s->BeginWait(std::move(wait));
  } else {
    Log::Error("[Routine] a wait was awaited outside of a running routine");
  }
}

// Runs when a routine's body has ended. An awaited routine hands the leaf role and control back to
// its awaiter; only the outermost one, with no continuation, marks the runner finished. A stopped
// chain goes no further: the no-op handle returns control to Resume.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  RoutineRunner* r = p.runner;
  if (p.continuation && r && !r->stopped) {
    r->leaf = p.continuation;
    return p.continuation;
  }
  if (r && !p.continuation) r->finished = true;
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error("[Routine] exception: {}", e.what());
  } catch (...) {
    Log::Error("[Routine] unknown exception");
  }
  // Stops the whole chain, not just the routine that threw: FinalAwaiter sees the flag and does
  // not continue the awaiting routine.
  if (runner) runner->stopped = true;
}

// Makes the awaited routine the leaf, so that later resumes go straight to it, and starts it by
// returning its handle. The awaiting routine continues from FinalAwaiter.
std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<> awaiting) noexcept {
  RoutineRunner* r = detail::CurrentRunner();
  handle_.promise().runner = r;
  handle_.promise().continuation = awaiting;
  if (r) r->leaf = handle_;
  return handle_;
}

WaitAwaiter Seconds(double seconds) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::ScaledTime;
  w.until = seconds;
  return {std::move(w)};
}
WaitAwaiter RealSeconds(double seconds) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::RealTime;
  w.until = seconds;
  return {std::move(w)};
}
WaitAwaiter NextFrame() {
  RoutineWait w;
  w.kind = RoutineWait::Kind::NextFrame;
  return {std::move(w)};
}
WaitAwaiter EndOfFrame() {
  RoutineWait w;
  w.kind = RoutineWait::Kind::EndOfFrame;
  return {std::move(w)};
}
WaitAwaiter Until(std::function<bool()> predicate) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::Until;
  w.predicate = std::move(predicate);
  return {std::move(w)};
}

RoutineScheduler::~RoutineScheduler() {
  for (auto& r : runners_)
    if (r->root) r->root.destroy();
}

void RoutineScheduler::BeginWait(RoutineWait wait) {
  RoutineRunner* r = currentRunner;
  if (!r) return;
  // The awaiter carries a duration; the runner keeps the absolute target.
  if (wait.kind == RoutineWait::Kind::ScaledTime) wait.until += clock_.time();
  if (wait.kind == RoutineWait::Kind::RealTime) wait.until += clock_.unscaledTime();
  // A wait begun in frame 7 stores 7 and can end from frame 8. Begun outside a frame at count 7 it
  // stores 6, so a pass at count 7 may already end it.
  wait.sinceFrame = inFrame_ ? clock_.frameCount() : clock_.frameCount() - 1;
  // A wait begun during an end-of-frame pass belongs to the following pass, so a loop on
  // EndOfFrame runs once per pass.
  wait.endOfFramePass = endOfFramePasses_ + (inEndOfFrame_ ? 1 : 0);
  r->wait = std::move(wait);
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
  if (!routine.valid()) return {};
  auto runner = std::make_unique<RoutineRunner>();
  // Ids start at 1, since a handle with id 0 reads as empty.
  runner->id = ++nextId_;
  runner->owner = owner;
  runner->root = routine.Release();
  runner->root.promise().runner = runner.get();
  runner->leaf = runner->root;
  // Refers to the heap object, so it stays valid if the routine starts others and the vector
  // reallocates.
  RoutineRunner& r = *runner;
  runners_.push_back(std::move(runner));
  Resume(r);
  return RoutineHandle(r.id);
}

void RoutineScheduler::Resume(RoutineRunner& r) {
  // Cleared before resuming, because the routine sets its next wait while it runs. If it suspends
  // without setting one, the kind stays None and Ready keeps answering false.
  r.wait = {};
  RunnerScope scope(r, this);
  r.leaf.resume();
}

// Only sets the flag, so a routine may stop itself: it runs on to its next suspension and is not
// resumed after that.
void RoutineScheduler::Stop(RoutineHandle handle) {
  for (auto& r : runners_)
    if (r->id == handle.id()) r->stopped = true;
}

void RoutineScheduler::StopAll(Component* owner) {
  for (auto& r : runners_)
    if (r->owner == owner) r->stopped = true;
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  for (auto& r : runners_)
    if (r->id == handle.id()) return !r->finished && !r->stopped;
  return false;
}

size_t RoutineScheduler::RunningCount(const Component* owner) const {
  size_t n = 0;
  for (auto& r : runners_) n += (r->owner == owner && !r->finished && !r->stopped) ? 1 : 0;
  return n;
}

// The frame test comes first, so even Seconds(0) waits for a later frame and a predicate is not
// called in the frame its wait began. The 1e-9 absorbs rounding in the summed times. EndOfFrame is
// left to ResumeEndOfFrame.
bool RoutineScheduler::Ready(const RoutineWait& w) const {
  const bool laterFrame = clock_.frameCount() > w.sinceFrame;
  switch (w.kind) {
    case RoutineWait::Kind::None:
      return false;
    case RoutineWait::Kind::ScaledTime:
      return laterFrame && clock_.time() >= w.until - 1e-9;
    case RoutineWait::Kind::RealTime:
      return laterFrame && clock_.unscaledTime() >= w.until - 1e-9;
    case RoutineWait::Kind::NextFrame:
      return laterFrame;
    case RoutineWait::Kind::Until:
      return laterFrame && w.predicate && w.predicate();
    case RoutineWait::Kind::EndOfFrame:
      return false;
  }
  return false;
}

void RoutineScheduler::ResumeAfterUpdate() {
  // The count is fixed up front: routines started during the loop are appended and wait for a
  // later pass. Indexing survives the reallocation that such an append may cause.
  const size_t n = runners_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineRunner* r = runners_[i].get();
    if (r->finished || r->stopped || r->executing) continue;
    if (Ready(r->wait)) Resume(*r);
  }
  Collect();
}

void RoutineScheduler::ResumeEndOfFrame() {
  inEndOfFrame_ = true;
  const size_t n = runners_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineRunner* r = runners_[i].get();
    if (r->finished || r->stopped || r->executing) continue;
    if (r->wait.kind == RoutineWait::Kind::EndOfFrame && r->wait.endOfFramePass == endOfFramePasses_)
      Resume(*r);
  }
  inEndOfFrame_ = false;
  // Advanced before Collect, whose destructors may start routines: an EndOfFrame wait begun there
  // must carry the number of the coming pass, or it would never match.
  ++endOfFramePasses_;
  Collect();
}

void RoutineScheduler::Collect() {
  std::vector<std::unique_ptr<RoutineRunner>> ended;
  std::erase_if(runners_, [&](std::unique_ptr<RoutineRunner>& r) {
    if ((r->finished || r->stopped) && !r->executing) {
      ended.push_back(std::move(r));
      return true;
    }
    return false;
  });
  // Frames are destroyed after the list is consistent: their locals' destructors may start routines.
  for (auto& r : ended)
    if (r->root) r->root.destroy();
}

}  // namespace engine
