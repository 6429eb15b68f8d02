#pragma once
// Stepping real connections until something holds: the server and the clients run in this process,
// but the datagrams between them take real time, so the bound is wall-clock time.
#include <chrono>
#include <functional>

namespace testsupport {

// Calls `step` until `done` holds; false once `seconds` have passed without it.
inline bool StepUntil(const std::function<void()>& step, const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    step();
  }
  return true;
}

}  // namespace testsupport
