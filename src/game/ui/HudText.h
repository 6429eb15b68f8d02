#pragma once
// How the match screens write numbers: grouped whole numbers ("1,200"), plain whole numbers ("-3"),
// two-digit numbers ("05") and the match clock ("2:05", empty once the time is up).
#include <string>

namespace game {

struct HudText {
  // Rounded to the nearest whole number, thousands separated by commas, no decimals.
  static std::string Grouped(double value);
  static std::string Plain(long long value);
  // At least two digits, zero-padded on the left.
  static std::string TwoDigit(long long value);
  // Minutes, a colon and two-digit seconds, each truncated; "" at 0 seconds or less.
  static std::string MatchClock(double seconds);
  // The two-digit minutes (0..59) and seconds (0..59, truncated) of a countdown: 75.4 reads "01:15".
  static std::string Countdown(double seconds);
};

}  // namespace game
