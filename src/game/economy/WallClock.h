#pragma once
// The device's date and time, for rules that span runs of the game (time that passed while it was
// closed). Reach it as world.Service<game::WallClock>(); tests pin or move it. Dates are written as
// local date-and-time text in the form of the machine's locale with a four-digit year, and read back
// in that form or in the locale's own form (a two-digit year in some locales) that earlier versions wrote.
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

  // The local date and time in the locale's general form (its date with a four-digit year, a space,
  // its time), whole seconds.
  static std::string FormatLocal(TimePoint t);
  // Reads text written by FormatLocal on this machine, or in the locale's general form as earlier
  // versions wrote it (two-digit years 69-99 are 1969-1999, 00-68 are 2000-2068); nothing otherwise.
  static std::optional<TimePoint> ParseLocal(std::string_view text);

 private:
  std::optional<TimePoint> pinned_;
};

}  // namespace game
