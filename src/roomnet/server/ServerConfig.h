#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "roomnet/protocol/Transport.h"

namespace roomnet {

enum class LogLevel : uint8_t { Info, Warning, Error };

// Receives every log line of a server (one line, no trailing newline). Called on the server's thread.
using LogSink = std::function<void(LogLevel, const std::string&)>;

struct RegionEntry {
  std::string code, name, host;
  uint16_t port = 0;
};

struct ServerConfig {
  // Where to listen. Port 0 picks an ephemeral port (read it back with Server::Port).
  std::string bindHost = "127.0.0.1";
  uint16_t port = 5055;
  // The address clients are sent to when a master places a room on this game server.
  std::string publicHost = "127.0.0.1";
  // The port clients are sent to (0: the port this server listens on); they differ behind a port
  // mapping, such as a fleet manager's dynamic host ports.
  uint16_t publicPort = 0;
  // A game server whose public address comes later (Server::SetPublicAddress, e.g. from its fleet
  // manager) does not register with its master before it knows where clients reach it.
  bool awaitPublicAddress = false;

  bool nameServer = true;
  bool master = true;
  bool gameServer = true;

  std::string appId = "arena";
  // This master's region, announced in the handshake.
  std::string regionCode = "local";
  std::string regionName = "Local";
  // Regions the name server lists. Empty: this process's own master, when it has that role.
  std::vector<RegionEntry> regions;

  // A game server in a separate process registers with this master; both sides share the secret.
  // A master with an empty secret accepts no game-server registrations.
  std::string masterHost;
  uint16_t masterPort = 0;
  std::string gameServerSecret;

  uint32_t maxClients = 4000;  // connections with a completed handshake
  // Connections one IP address may hold at once (open or in their handshake), and of those how many
  // may be half-open (not yet acknowledged by the other side); requests beyond are ignored, so one
  // host cannot fill the server. 0: no limit (load runs with every bot on one address).
  uint32_t maxConnectionsPerAddress = 32;
  uint32_t maxPendingPerAddress = 8;
  // A half-open connection is forgotten after this long (ENet alone would keep it up to 30 s).
  uint32_t pendingConnectTimeoutMs = 3000;
  uint32_t maxRoomMembers = 255;  // the capacity of a room created with capacity 0
  uint32_t maxRooms = 10000;
  uint32_t clientTimeoutMs = 10000;    // a client silent this long is dropped (ServerTimeout)
  uint32_t handshakeTimeoutMs = 5000;  // a connection must say Hello within this time
  // Outgoing messages are coalesced per peer: a peer's packet leaves once its oldest queued message has
  // waited the current interval (0: everything leaves at the end of every service). Peers fall due at
  // different times, so sending is spread evenly rather than done in bursts. The interval starts at
  // flushIntervalMs and widens up to maxFlushIntervalMs while the service cycle is busy, narrowing
  // again when it is quiet; maxFlushIntervalMs <= flushIntervalMs keeps it fixed.
  uint32_t flushIntervalMs = 10;
  uint32_t maxFlushIntervalMs = 40;
  // A busy server reads the socket at most this often, so that each network cycle (which visits every
  // peer) takes in many datagrams at once; a quiet one, or 0 here, reads as often as it is serviced.
  uint32_t receiveBatchUs = 1000;
  // Acknowledgements of what clients send wait (up to the coalescing interval) for the client's next
  // coalesced datagram and ride in it, instead of leaving in datagrams of their own.
  bool acknowledgementsWaitForData = true;
  // The share of one core the service cycle may use. New members and rooms are refused (ServerFull)
  // while one more player would take the projected cost past it (every member, idle or not, at the
  // cost per member, and the measured cost with those just let in counted); on a core shared with
  // other work it is a share of what the service gets of that core. 0 admits whatever the cost, and
  // whatever the lag.
  double cycleBudget = 0.85;
  // What one member is taken to cost, in CPU microseconds a second, until members have been measured
  // streaming (a server full of members waiting for their matches to begin costs little until they
  // do); the measure replaces it. A little over what a member of a room of 10 sending 20 transforms
  // and 2 calls a second costs on a current server core (360-460 measured), so that a server that has
  // measured nothing errs on the side of its members. 0: members are projected only once measured.
  double memberCostUs = 450;
  // How far behind its schedule the service may run (ms; the 90th percentile of how long coalesced
  // packets wait past their deadline) before it refuses new rooms and members; from half of it the
  // coalescing interval widens; a lag rising fast enough to pass it within a few tenths of a second
  // refuses them already. CPU time alone misses a core shared with other processes. 0: not watched.
  uint32_t maxServiceLagMs = 20;
  // CPU microseconds the service is charged for each stream a member sends, beyond what it measures,
  // so that a rehearsal's few members weigh like many. 0 on a real server.
  uint32_t extraStreamCostUs = 0;
  uint32_t lobbyUpdateIntervalMs = 100;
  uint32_t statisticsIntervalMs = 5000;
  uint32_t gameServerReportIntervalMs = 1000;
  uint32_t ticketTimeoutMs = 15000;
  // A member whose connection drops (not one that leaves) keeps its slot, properties and objects this
  // long in rooms created here, and may take them back with its rejoin ticket; 0: it leaves at once.
  uint32_t rejoinGraceMs = 20000;

  // Per connection: a token bucket of messages and bytes; beyond it messages are dropped, and a client
  // that keeps at least twice the rate for a second is disconnected (TooManyMessages).
  uint32_t maxMessagesPerSecond = 1000;
  uint32_t maxBytesPerSecond = 256 * 1024;
  // Messages that fail to decode before the client is disconnected (MalformedMessages).
  uint32_t maxMalformedMessages = 20;
  // A client with more than this waiting to be sent to it (it does not read, or reads too slowly) is
  // dropped at once, so that one connection cannot make the server hold its traffic. 0: no limit.
  size_t maxQueuedBytesPerPeer = 4 * 1024 * 1024;
  // Room passwords: after this many wrong ones on a connection, or from one address, a join with a
  // password is refused unchecked (TooManyAttempts) for passwordBackoffMs, doubling with each further
  // wrong one up to maxPasswordBackoffMs. An address's count is forgotten after ten quiet minutes.
  uint32_t passwordAttemptsPerConnection = 3;
  uint32_t passwordAttemptsPerAddress = 10;
  uint32_t passwordBackoffMs = 1000;
  uint32_t maxPasswordBackoffMs = 60000;

  int socketBufferBytes = 8 * 1024 * 1024;
  FaultConfig faults;
  // Measures the thread CPU time of each phase of the loop (ServerStats::cpu*); costs a few system
  // calls per service, so it is for benchmarks.
  bool profile = false;

  LogSink log;  // unset: lines go to standard error
};

struct ServerStats {
  uint64_t connections = 0;  // connections currently open (any state)
  uint64_t clients = 0;      // with a completed handshake
  uint64_t rooms = 0;
  uint64_t playersInRooms = 0;
  uint64_t messagesReceived = 0;
  uint64_t malformedMessages = 0;
  uint64_t rateLimitedMessages = 0;
  uint64_t refusals = 0;
  uint64_t capacityRefusals = 0;    // new members and rooms refused for the cycle budget (ServerFull)
  double serviceLoad = 0;           // smoothed share of one core the service cycle uses
  double serviceLagMs = 0;          // smoothed 90th percentile of how far the service runs behind
  double serviceLagRiseMs = 0;      // how much that lag rose a window lately (negative: falling)
  double coreShare = 1;             // share of one core the service gets while it has work
  double memberCostUs = 0;          // what one member is taken to cost (CPU microseconds a second)
  bool memberCostMeasured = false;  // from streaming members, rather than the configured estimate
  double projectedLoad = 0;         // every member in rooms at that cost, as a share of one core
  uint32_t flushIntervalMs = 0;     // the coalescing interval now in use
  uint64_t streamsReceived = 0;
  uint64_t streamsRelayed = 0;  // stream copies handed to the transport
  uint64_t rpcsRelayed = 0;
  uint64_t flushes = 0;  // services that sent coalesced packets
  uint64_t networkCycles = 0;
  uint64_t datagramsSent = 0, sendCalls = 0;  // sendCalls: system calls, each with a batch of datagrams
  uint64_t datagramsReceived = 0;
  // Datagrams with nothing but ENet's acknowledgements in them, sent and received.
  uint64_t ackOnlySent = 0, ackOnlyReceived = 0;
  uint64_t acksCarried = 0;  // datagrams of acknowledgements that rode in a data datagram instead
  // With ServerConfig::profile: CPU microseconds spent reading the network (ENet cycles), handling
  // what arrived, and flushing (our coalescing and ENet's sends).
  uint64_t cpuReceiveUs = 0, cpuHandleUs = 0, cpuFlushUs = 0, cpuTickUs = 0;
  uint64_t sendFailures = 0;       // packets ENet refused or the kernel's full send buffer dropped
  uint64_t datagramsSkipped = 0;   // unusable datagrams read and ignored (empty, too big)
  uint64_t connectsRefused = 0;    // connection requests beyond the per-address limits
  uint64_t handshakesExpired = 0;  // half-open connections forgotten
  uint64_t registeredGameServers = 0;
  uint64_t datagramsDroppedByFaults = 0;  // by the fault-injection switch
};

}  // namespace roomnet
