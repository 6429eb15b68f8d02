#include "game/economy/WallClock.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <cctype>
#include <cstring>
#include <string>

namespace game {

namespace {

// The locale's general form as earlier versions wrote it: with a two-digit year in locales such as C,
// which reads back a century early from 2069 on. Still read, never written.
constexpr const char* TWO_DIGIT_YEAR_FORM = "%x %X";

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
  // The locale in use, or none when even the C form could not be made (then the thread's own applies).
  locale_t locale() const { return locale_; }
  LocaleTimeScope(const LocaleTimeScope&) = delete;
  LocaleTimeScope& operator=(const LocaleTimeScope&) = delete;

 private:
  locale_t locale_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};

// The locale's date form with its year as four digits, then its time form.
std::string GeneralForm(const LocaleTimeScope& scope) {
  auto item = [&](nl_item which) -> std::string {
    return scope.locale() ? nl_langinfo_l(which, scope.locale()) : nl_langinfo(which);
  };
  std::string date = item(D_FMT);
  for (size_t at = date.find("%y"); at != std::string::npos; at = date.find("%y", at + 2)) date[at + 1] = 'Y';
  return date + " " + item(T_FMT);
}

std::optional<WallClock::TimePoint> ParseWith(const std::string& text, const std::string& form) {
  struct tm fields;
  std::memset(&fields, 0, sizeof fields);
  const char* end = strptime(text.c_str(), form.c_str(), &fields);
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
  const size_t n = strftime(buffer, sizeof buffer, GeneralForm(scope).c_str(), &local);
  return std::string(buffer, n);
}

std::optional<WallClock::TimePoint> WallClock::ParseLocal(std::string_view text) {
  if (text.empty() || text.size() > 200) return std::nullopt;
  LocaleTimeScope scope;
  const std::string copy(text);
  // The two-digit form first: it reads at most two digits of a year, so a four-digit year fails it,
  // while the four-digit form would read "26" as the year 26.
  if (auto t = ParseWith(copy, TWO_DIGIT_YEAR_FORM)) return t;
  return ParseWith(copy, GeneralForm(scope));
}

}  // namespace game
