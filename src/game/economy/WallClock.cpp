#include "game/economy/WallClock.h"

#include <locale.h>
#include <time.h>

#include <cctype>
#include <cstring>

namespace game {

namespace {

constexpr const char* GENERAL_FORM = "%x %X";

// The machine's time formats (LC_TIME from the environment), falling back to the C form when the
// environment names a locale that is not installed. Used only for the duration of one call.
class LocaleTimeScope {
 public:
  LocaleTimeScope() {
    locale_ = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (!locale_) locale_ = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    previous_ = locale_ ? uselocale(locale_) : static_cast<locale_t>(0);
  }
  ~LocaleTimeScope() {
    if (!locale_) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  LocaleTimeScope(const LocaleTimeScope&) = delete;
  LocaleTimeScope& operator=(const LocaleTimeScope&) = delete;

 private:
  locale_t locale_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};

std::optional<WallClock::TimePoint> ParseWith(const std::string& text) {
  struct tm fields;
  std::memset(&fields, 0, sizeof fields);
  const char* end = strptime(text.c_str(), GENERAL_FORM, &fields);
  if (!end) return std::nullopt;
  while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (*end) return std::nullopt;
  fields.tm_isdst = -1;  // local time: let the C library decide daylight saving
  const time_t seconds = mktime(&fields);
  if (seconds == static_cast<time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(seconds);
}

}  // namespace

std::string WallClock::FormatLocal(TimePoint t) {
  const time_t seconds = std::chrono::system_clock::to_time_t(t);
  struct tm local;
  if (!localtime_r(&seconds, &local)) return {};
  LocaleTimeScope scope;
  char buffer[128];
  const size_t n = strftime(buffer, sizeof buffer, GENERAL_FORM, &local);
  return std::string(buffer, n);
}

std::optional<WallClock::TimePoint> WallClock::ParseLocal(std::string_view text) {
  if (text.empty() || text.size() > 200) return std::nullopt;
  LocaleTimeScope scope;
  return ParseWith(std::string(text));
}

}  // namespace game
