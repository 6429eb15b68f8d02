#pragma once
// How Arena's executables write log lines to a console: one line format for the game and the server
// (date, time with milliseconds, zone offset, level, text) and one set of level names for --log-level.
#include <spdlog/common.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace arena_app {

// e.g. "2026-12-24 13:50:16.042 +00:00 warning dropped connection 3 ..."
inline constexpr const char* CONSOLE_LOG_PATTERN = "%Y-%m-%d %H:%M:%S.%e %z %l %v";

// The names --log-level accepts, with the lowest level each lets through.
inline const std::map<std::string, spdlog::level::level_enum>& LogLevelNames() {
  static const std::map<std::string, spdlog::level::level_enum> names{{"debug", spdlog::level::debug},
                                                                      {"info", spdlog::level::info},
                                                                      {"warning", spdlog::level::warn},
                                                                      {"error", spdlog::level::err}};
  return names;
}

// Lines below warning go to standard output, warnings and errors to standard error, so an operator can
// keep the errors apart. Every line is flushed at once: a killed server keeps its last lines.
class SplitConsoleSink final : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t text;
    formatter_->format(msg, text);
    std::FILE* out = msg.level >= spdlog::level::warn ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
  }
  void flush_() override {
    std::fflush(stdout);
    std::fflush(stderr);
  }
};

}  // namespace arena_app
