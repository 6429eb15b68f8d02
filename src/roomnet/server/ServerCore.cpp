#include "roomnet/server/ServerCore.h"

#include <cstdio>
#include <iostream>

namespace roomnet {

std::string Quote(std::string_view text) {
  constexpr size_t MAX_SHOWN = 80;
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < MAX_SHOWN; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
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

void ServerCore::Refuse(Connection& c, Operation op, RoomError error, const std::string& message,
                        int32_t subject) {
  ++stats.refusals;
  Log(LogLevel::Info, "refused connection " + std::to_string(c.peer) + " " + OperationName(op) + ": " +
                          RoomErrorName(error) + " (" + std::to_string(static_cast<int>(error)) + ") " +
                          Quote(message));
  Refused r;
  r.operation = static_cast<uint8_t>(op);
  r.code = static_cast<uint16_t>(error);
  r.message = message.substr(0, MAX_MESSAGE_TEXT_BYTES);
  r.subject = subject;
  Send(c.peer, r);
}

void ServerCore::Drop(PeerId peer, DisconnectCause cause, const std::string& reason) {
  auto it = connections.find(peer);
  if (it == connections.end() || it->second.dropping) return;
  it->second.dropping = true;
  Log(LogLevel::Warning, "dropped connection " + std::to_string(peer) + " (" + it->second.address +
                             "): " + CauseName(cause) + ": " + reason);
  pendingDrops.emplace_back(peer, cause);
}

}  // namespace roomnet
