#pragma once

#include <cstdint>

namespace roomnet {

// Faults for tests and soak runs, applied by the end that owns the transport.
struct FaultConfig {
  double dropRate = 0;    // share of received datagrams thrown away (ENet resends the reliable ones)
  uint32_t delayMs = 0;   // added to every outgoing packet
  uint32_t jitterMs = 0;  // extra random delay, 0..jitterMs, for unreliable packets only: reorders them
  uint32_t seed = 1;
  bool Active() const { return dropRate > 0 || delayMs > 0 || jitterMs > 0; }
};

}  // namespace roomnet
