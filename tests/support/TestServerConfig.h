#pragma once
// The room server as tests run it in their own process: any free port, every datagram sent at once, no
// pause between lobby updates, the system's socket buffers, and no admission by measured load (tests
// pump the server in tight loops, so the load it measures says nothing of capacity).
#include "roomnet/server/ServerConfig.h"

namespace testsupport {

inline roomnet::ServerConfig TestServerConfig() {
  roomnet::ServerConfig config;
  config.port = 0;
  config.flushIntervalMs = 0;
  config.lobbyUpdateIntervalMs = 0;
  config.socketBufferBytes = 0;
  config.cycleBudget = 0;
  return config;
}

// The same with its log lines dropped, for tests that read nothing of them.
inline roomnet::ServerConfig QuietTestServerConfig() {
  roomnet::ServerConfig config = TestServerConfig();
  config.log = [](roomnet::LogLevel, const std::string&) {};
  return config;
}

}  // namespace testsupport
