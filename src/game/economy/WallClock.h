#pragma once
// The device's date and time, for rules that span runs of the game (time that passed while it was
// closed). Reach it as world.Service<game::WallClock>(); tests pin or move it. Dates are written as
// local date-and-time text in the form of the machine's locale, and read back in that form.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace game {

class WallClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  TimePoint Now() const { return pinned_ ? *pinned_ : std::chrono::system_clock::now(); }
  // Tests: the clock reads `t` until moved or released.
  void Pin(TimePoint t) { pinned_ = t; }
  void Advance(std::chrono::seconds s) { pinned_ = Now() + s; }
  void Release() { pinned_.reset(); }

  // The local date and time in the locale's general form (its date, a space, its time), whole seconds.
  static std::string FormatLocal(TimePoint t);
  // Reads text written by FormatLocal on this machine; nothing when it is not in that form.
  static std::optional<TimePoint> ParseLocal(std::string_view text);

 private:
  std::optional<TimePoint> pinned_;
};

}  // namespace game
