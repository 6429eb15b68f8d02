#pragma once
// Plain-text logging for every layer above roomnet. Lines go through spdlog to stderr; tests attach a
// LogCapture to read back what was logged.
#include <fmt/core.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

namespace detail {
void WriteLog(LogLevel level, std::string_view text);
}

struct Log {
  template <typename... A>
  static void Debug(fmt::format_string<A...> f, A&&... a) {
    detail::WriteLog(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...));
  }
  template <typename... A>
  static void Info(fmt::format_string<A...> f, A&&... a) {
    detail::WriteLog(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
  }
  template <typename... A>
  static void Warning(fmt::format_string<A...> f, A&&... a) {
    detail::WriteLog(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
  }
  template <typename... A>
  static void Error(fmt::format_string<A...> f, A&&... a) {
    detail::WriteLog(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
  }
  // Lines below this level are not written (captures still see everything).
  static void SetMinimumLevel(LogLevel level);
  // The spdlog pattern of the written lines (the apps set the one format they share).
  static void SetPattern(const std::string& pattern);
};

// Collects every line logged while it lives (in this thread or another), for tests to assert on.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> Lines() const;
  std::vector<std::string> Texts() const;
  // True when some captured line contains `fragment`.
  bool Contains(std::string_view fragment) const;
  size_t Count(std::string_view fragment) const;
  void Clear();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine
