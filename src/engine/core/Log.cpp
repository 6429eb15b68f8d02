/*
 * Sends each line to one shared stderr logger, then copies it into every live capture. Captures
 * join a process-wide list when constructed and leave it when destroyed. The list's mutex guards
 * joining, leaving and delivery, while each capture's own mutex guards its stored lines.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>

namespace engine {

struct LogCapture::Impl {
  mutable std::mutex mutex;
  std::vector<Line> lines;
};

namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::weak_ptr<LogCapture::Impl>> captures;
  std::shared_ptr<spdlog::logger> logger;
  LogState() {
    logger = std::make_shared<spdlog::logger>("arena", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    logger->set_pattern("%H:%M:%S.%e %^%l%$ %v");
    logger->set_level(spdlog::level::info);
  }
};

LogState& State() {
  static LogState state;
  return state;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return spdlog::level::debug;
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warning:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
  }
  return spdlog::level::info;
}

}  // namespace

void detail::WriteLog(LogLevel level, std::string_view text) {
  LogState& s = State();
  // The text is passed as an argument, so braces in an already formatted line aren't parsed as a
  // format string again.
  s.logger->log(ToSpd(level), "{}", text);
  // Locks are taken list first, then capture. The reading methods take only the capture's lock, so
  // keep this order to avoid a deadlock.
  std::lock_guard lock(s.mutex);
  for (auto& weak : s.captures) {
    if (auto c = weak.lock()) {
      std::lock_guard l2(c->mutex);
      c->lines.push_back({level, std::string(text)});
    }
  }
}

void Log::SetMinimumLevel(LogLevel level) {
  State().logger->set_level(ToSpd(level));
}

void Log::SetPattern(const std::string& pattern) {
  State().logger->set_pattern(pattern);
}

LogCapture::LogCapture() : impl_(std::make_shared<Impl>()) {
  std::lock_guard lock(State().mutex);
  State().captures.push_back(impl_);
}

LogCapture::~LogCapture() {
  std::lock_guard lock(State().mutex);
  auto& v = State().captures;
  // impl_ is still held at this point, so this capture's own entry hasn't expired and has to be
  // matched by pointer.
  v.erase(std::remove_if(v.begin(), v.end(),
                         [&](const std::weak_ptr<Impl>& w) { return w.expired() || w.lock() == impl_; }),
          v.end());
}

std::vector<LogCapture::Line> LogCapture::Lines() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lines;
}

std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> out;
  for (auto& l : Lines()) out.push_back(l.text);
  return out;
}

bool LogCapture::Contains(std::string_view fragment) const {
  return Count(fragment) > 0;
}

size_t LogCapture::Count(std::string_view fragment) const {
  std::lock_guard lock(impl_->mutex);
  // Counts matching lines, not occurrences: a line "hit hit" adds one for the fragment "hit".
  return static_cast<size_t>(std::count_if(impl_->lines.begin(), impl_->lines.end(), [&](const Line& l) {
    return l.text.find(fragment) != std::string::npos;
  }));
}

void LogCapture::Clear() {
  std::lock_guard lock(impl_->mutex);
  impl_->lines.clear();
}

}  // namespace engine
