#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "roomnet/protocol/Codes.h"
#include "roomnet/protocol/Transport.h"
#include "roomnet/protocol/Wire.h"
#include "roomnet/server/LoadGovernor.h"
#include "roomnet/server/ServerConfig.h"

// What the server's roles share: the transport, the connections, the configuration, statistics and
// logging. Internal to the server.
namespace roomnet {

enum class ConnectionState : uint8_t {
  Handshake,       // connected, no Hello yet (region pings stay here)
  Client,          // a game client
  GameServerLink,  // a game server registered with this master
  MasterLink,      // this game server's own connection to its master
};

struct Connection {
  PeerId peer = 0;
  ConnectionState state = ConnectionState::Handshake;
  std::string address, userId, nickname;
  uint16_t version = 0;
  // Whether it is handed rejoin tickets (and the count of its room writes, WritesTaken).
  bool takesRejoinTickets = false;
  uint32_t writesAcked = 0;  // the count it was last told
  uint64_t openedMs = 0, lastReceiveMs = 0;

  double messageTokens = 0, byteTokens = 0;
  uint64_t lastRefillMs = 0;
  uint64_t limitWindowStartMs = 0;
  uint32_t limitedInWindow = 0;
  uint32_t malformed = 0;
  uint32_t wrongPasswords = 0;
  uint64_t passwordBlockedUntilMs = 0;

  bool inLobby = false;
  std::string roomName;        // the room hosted here that this client is in
  class Room* room = nullptr;  // that room; valid while the connection is one of its members
  int32_t actor = 0;
  uint32_t gameServerId = 0;
  bool dropping = false;
  uint64_t trafficWindow = UINT64_MAX;  // the load window in which it last sent room traffic
};

// Makes text from a peer safe for a log line: quoted, control characters and bytes from 0x80 up
// escaped (a terminal or log viewer reads neither as text), length capped.
std::string Quote(std::string_view text);

// Log lines a peer can cause, each kind limited to a few per second so that a flood of bad requests
// cannot flood the log; what was held back is counted in a line of its own.
enum class LogKind : uint8_t { Refusal, Drop, Malformed, COUNT };

class ServerCore {
 public:
  explicit ServerCore(ServerConfig cfg)
      : config(std::move(cfg)),
        governor(config.flushIntervalMs, config.maxFlushIntervalMs, config.cycleBudget, config.memberCostUs,
                 config.maxServiceLagMs) {}

  ServerConfig config;
  Transport transport;
  ServerStats stats;
  LoadGovernor governor;
  std::unordered_map<PeerId, Connection> connections;
  uint64_t now = 0;  // milliseconds of the steady clock, updated by the loop

  Connection* Find(PeerId peer) {
    auto it = connections.find(peer);
    return it == connections.end() || it->second.dropping ? nullptr : &it->second;
  }

  template <class M>
  void Send(PeerId peer, const M& message) {
    scratch_.clear();
    if (Encode(message, scratch_)) {
      transport.Queue(peer, M::CHANNEL, scratch_);
    } else {
      Log(LogLevel::Error,
          std::string("could not encode ") + M::NAME_TEXT + " for connection " + std::to_string(peer));
    }
  }

  // Encodes once for many recipients; false when the message breaks its bounds.
  template <class M>
  bool EncodeShared(const M& message, std::vector<uint8_t>& out) {
    out.clear();
    return Encode(message, out);
  }

  void Refuse(Connection& c, Operation op, RoomError error, const std::string& message, int32_t subject = 0);
  // Whether the server takes one more member beside the players served now (LoadGovernor::Judge: its
  // lag, what its members will cost, what it measures); when it does not, refuses c's op with
  // ServerFull. While refusing it logs why once a minute, and once when it admits again.
  bool AdmitMember(Connection& c, Operation op, size_t players);
  // A member's stream or call: counts it among this window's streamers (once a window) and charges
  // ServerConfig::extraStreamCostUs for a stream.
  void NoteRoomTraffic(Connection& c, bool stream) {
    if (c.trafficWindow != governor.Windows()) {
      c.trafficWindow = governor.Windows();
      governor.NoteStreamer();
    }
    if (stream) chargedUs += config.extraStreamCostUs;
  }
  // CPU microseconds charged to the service beyond what it measured, since the last service ended.
  uint64_t chargedUs = 0;
  // Ends a connection with a cause after the current message; the roles hear of it through the loop.
  // atOnce also throws away what is still queued for it (a peer that does not read).
  void Drop(PeerId peer, DisconnectCause cause, const std::string& reason, bool atOnce = false);
  void Log(LogLevel level, const std::string& line);
  // A line of a rate-limited kind: written while the kind's budget for this second lasts.
  void Log(LogKind kind, LogLevel level, const std::string& line);
  // Writes the count of lines held back in a budget window that has ended (called by the timers).
  void FlushLogBudgets();
  static constexpr uint32_t LOG_LINES_PER_SECOND = 20;

  struct PendingDrop {
    PeerId peer;
    DisconnectCause cause;
    bool atOnce;
  };
  std::vector<PendingDrop> pendingDrops;

 private:
  struct LogBudget {
    uint64_t windowStartMs = 0;
    uint32_t written = 0;
    uint64_t heldBack = 0;
  };
  LogBudget budgets_[static_cast<size_t>(LogKind::COUNT)];

  std::vector<uint8_t> scratch_;
  bool refusing_ = false;
  bool refusalAnnounced_ = false;  // a refusal line was written and no admitting line since
  uint64_t refusalLoggedMs_ = 0;
  uint64_t refusedSinceLog_ = 0;
};

}  // namespace roomnet
