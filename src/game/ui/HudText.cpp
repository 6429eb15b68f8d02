/*
 * Turns numbers into the strings the match screens display, without locale or shared state. Each
 * function stands alone, except that both clock formats pad through TwoDigit.
 */
#include "game/ui/HudText.h"

#include <cmath>
#include <limits>

namespace game {

std::string HudText::Grouped(double value) {
  if (!std::isfinite(value)) return "0";
  // Beyond what a long long holds there is nothing sensible to show; clamp instead of overflowing.
  const double limit = static_cast<double>(std::numeric_limits<long long>::max() / 2);
  // The clamp comes before the rounding, since llround has no defined result for a value outside
  // the range of long long.
  const long long whole = std::llround(std::fmax(-limit, std::fmin(limit, value)));
  std::string digits = std::to_string(whole < 0 ? -whole : whole);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: 1234567 has 6 left at i = 1 and
    // 3 left at i = 4, giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return whole < 0 ? "-" + out : out;
}

std::string HudText::Plain(long long value) {
  return std::to_string(value);
}

std::string HudText::TwoDigit(long long value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

std::string HudText::MatchClock(double seconds) {
  // Written as a negation so that NaN also yields the empty string.
  if (!(seconds > 0)) return {};
  const long long minutes = static_cast<long long>(std::floor(seconds / 60));
  const long long rest = static_cast<long long>(std::floor(seconds - 60.0 * static_cast<double>(minutes)));
  return std::to_string(minutes) + ":" + TwoDigit(rest);
}

std::string HudText::Countdown(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  const long long whole = static_cast<long long>(seconds);
  // Minutes wrap at the hour: 3675 seconds is 61 minutes 15 and reads 01:15.
  return TwoDigit((whole / 60) % 60) + ":" + TwoDigit(whole % 60);
}

}  // namespace game
