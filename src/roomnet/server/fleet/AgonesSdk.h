#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Agones SDK's local REST interface, as the sidecar beside a game server offers it on
// localhost:AGONES_SDK_HTTP_PORT. Calls block for at most the timeout given; every failure (no answer,
// an error status, a malformed record) comes back as text, never as an exception.
namespace roomnet {

struct SdkAnswer {
  bool ok = false;
  std::string error;  // why it failed, when !ok
  std::string body;   // the answer's body, when ok
};

// Where clients reach a game server from outside: its node's address and the host port mapped to its
// container port.
struct PublicEndpoint {
  std::string host;
  uint16_t port = 0;
};

class AgonesSdk {
 public:
  AgonesSdk(std::string host, uint16_t port, uint32_t timeoutMs);
  ~AgonesSdk();
  AgonesSdk(const AgonesSdk&) = delete;
  AgonesSdk& operator=(const AgonesSdk&) = delete;

  SdkAnswer GetGameServer();
  SdkAnswer Ready();
  SdkAnswer Health();
  SdkAnswer Allocate();
  SdkAnswer Shutdown();
  // Sets the GameServer label "agones.dev/sdk-" + key.
  SdkAnswer SetLabel(const std::string& key, const std::string& value);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Reads the public address and the port named portName from a GameServer record (GET /gameserver).
// Nothing, with the reason in error, when the record is malformed or lacks either.
std::optional<PublicEndpoint> ReadPublicEndpoint(const std::string& gameServerJson,
                                                 const std::string& portName, std::string* error);

// The SDK's port from AGONES_SDK_HTTP_PORT's value (null or empty: 9358); nothing when it is no port.
std::optional<uint16_t> SdkPortFromEnvironment(const char* value);

}  // namespace roomnet
