#include "roomnet/server/ServerCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace roomnet {

std::string Quote(std::string_view text) {
  constexpr size_t MAX_SHOWN = 80;
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < MAX_SHOWN; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > MAX_SHOWN) out += "...";
  out += '"';
  return out;
}

void ServerCore::Log(LogLevel level, const std::string& line) {
  if (config.log) {
    config.log(level, line);
    return;
  }
  const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
  std::cerr << tag << line << '\n';
}

namespace {
const char* KindName(LogKind kind) {
  switch (kind) {
    case LogKind::Refusal:
      return "refusal";
    case LogKind::Drop:
      return "dropped-connection";
    case LogKind::Malformed:
      return "malformed-message";
    case LogKind::COUNT:
      break;
  }
  return "";
}
}  // namespace

void ServerCore::Log(LogKind kind, LogLevel level, const std::string& line) {
  LogBudget& b = budgets_[static_cast<size_t>(kind)];
  if (now - b.windowStartMs >= 1000) {
    FlushLogBudgets();
    b.windowStartMs = now;
    b.written = 0;
  }
  if (b.written < LOG_LINES_PER_SECOND) {
    ++b.written;
    Log(level, line);
  } else {
    ++b.heldBack;
  }
}

void ServerCore::FlushLogBudgets() {
  for (size_t i = 0; i < static_cast<size_t>(LogKind::COUNT); ++i) {
    LogBudget& b = budgets_[i];
    if (b.heldBack == 0 || now - b.windowStartMs < 1000) continue;
    Log(LogLevel::Warning, std::to_string(b.heldBack) + " more " + KindName(static_cast<LogKind>(i)) +
                               " lines held back (at most " + std::to_string(LOG_LINES_PER_SECOND) +
                               " a second)");
    b.heldBack = 0;
  }
}

void ServerCore::Refuse(Connection& c, Operation op, RoomError error, const std::string& message,
                        int32_t subject) {
  ++stats.refusals;
  Log(LogKind::Refusal, LogLevel::Info,
      "refused connection " + std::to_string(c.peer) + " " + OperationName(op) + ": " + RoomErrorName(error) +
          " (" + std::to_string(static_cast<int>(error)) + ") " + Quote(message));
  Refused r;
  r.operation = static_cast<uint8_t>(op);
  r.code = static_cast<uint16_t>(error);
  r.message = message.substr(0, MAX_MESSAGE_TEXT_BYTES);
  r.subject = subject;
  Send(c.peer, r);
}

namespace {
std::string Percent(double share) {
  return std::to_string(static_cast<int>(share * 100 + 0.5)) + "%";
}
// A projection beside its budget: tenths, rounded up, so that one just over it does not read as equal
// to it.
std::string PercentTenths(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", std::ceil(share * 1000 - 1e-6) / 10);
  return text;
}
std::string Tenths(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}
// The budget, and on a core shared with other work the part of it the service gets.
std::string BudgetText(const LoadGovernor& governor) {
  std::string text = Percent(governor.Budget());
  if (governor.CoreShare() < 0.995)
    text += " of the " + Percent(governor.CoreShare()) + " of a core it gets (" +
            PercentTenths(governor.EffectiveBudget()) + ")";
  return text;
}
}  // namespace

bool ServerCore::AdmitMember(Connection& c, Operation op, size_t players) {
  constexpr uint64_t LOG_EVERY_MS = 60000;
  const LoadGovernor::Verdict verdict = governor.Judge(players);
  if (verdict == LoadGovernor::Verdict::Admit) {
    governor.NoteAdmitted();
    // The line that ends a stretch of refusals goes with the line that began it: a server wavering at
    // its bound writes the pair at most once a minute.
    if (refusing_ && refusalAnnounced_) {
      refusalAnnounced_ = false;
      Log(LogLevel::Info, "admitting new rooms and members again (" + std::to_string(players) +
                              " players, the service cycle at " + Percent(governor.Load()) + " of a core)");
    }
    refusing_ = false;
    return true;
  }
  ++stats.refusals;
  ++stats.capacityRefusals;
  ++refusedSinceLog_;
  refusing_ = true;
  if (refusalLoggedMs_ == 0 || now - refusalLoggedMs_ >= LOG_EVERY_MS) {
    std::string why;
    switch (verdict) {
      case LoadGovernor::Verdict::Behind:
        why = "the service runs " + std::to_string(static_cast<int>(governor.LagMs() + 0.5)) +
              " ms behind its schedule against a limit of " + std::to_string(governor.MaxLagMs()) +
              " ms, using " + Percent(governor.Load()) + " of a core";
        break;
      case LoadGovernor::Verdict::Rising:
        why = "the service runs " + std::to_string(static_cast<int>(governor.LagMs() + 0.5)) +
              " ms behind its schedule, " + Tenths(governor.LagRiseMs()) + " ms more every " +
              std::to_string(LoadGovernor::WINDOW_US / 1000) + " ms, on its way past its limit of " +
              std::to_string(governor.MaxLagMs()) + " ms, using " + Percent(governor.Load()) + " of a core";
        break;
      case LoadGovernor::Verdict::MemberCost:
        why = std::to_string(players + 1) + " members at " +
              std::to_string(static_cast<int>(governor.MemberCost() * 1e6 + 0.5)) +
              " microseconds of CPU a second each (" +
              (governor.MemberCostLearned() ? "measured" : "estimated") + ") would cost " +
              PercentTenths(governor.ProjectedByMembers(players)) + " of a core against a budget of " +
              BudgetText(governor) + "; the service cycle uses " + Percent(governor.Load()) + " now, " +
              std::to_string(static_cast<int>(governor.LagMs() + 0.5)) + " ms behind its schedule";
        break;
      default:
        why = "the service cycle uses " + Percent(governor.Load()) + " of a core (" +
              PercentTenths(governor.Projected(players)) + " with " +
              std::to_string(governor.RecentAdmits()) +
              " just let in counted and one more) against a budget of " + BudgetText(governor) + " with " +
              std::to_string(players) + " players";
        break;
    }
    Log(LogLevel::Warning, "refusing new rooms and members: " + why + "; " +
                               std::to_string(refusedSinceLog_) + " refused since the last such line");
    refusalAnnounced_ = true;
    refusalLoggedMs_ = std::max<uint64_t>(now, 1);
    refusedSinceLog_ = 0;
  }
  Refused r;
  r.operation = static_cast<uint8_t>(op);
  r.code = static_cast<uint16_t>(RoomError::ServerFull);
  r.message = "the server is full";
  Send(c.peer, r);
  return false;
}

void ServerCore::Drop(PeerId peer, DisconnectCause cause, const std::string& reason, bool atOnce) {
  auto it = connections.find(peer);
  if (it == connections.end() || it->second.dropping) return;
  it->second.dropping = true;
  Log(LogKind::Drop, LogLevel::Warning,
      "dropped connection " + std::to_string(peer) + " (" + it->second.address + "): " + CauseName(cause) +
          ": " + reason);
  pendingDrops.push_back(PendingDrop{peer, cause, atOnce});
}

}  // namespace roomnet
