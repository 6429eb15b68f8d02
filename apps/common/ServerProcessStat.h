#pragma once
// The CPU time and memory of a local arena-server process, read from /proc: found by the UDP port it
// listens on (or given by pid), so a load run can say what each of its players cost the server and a
// soak run whether its memory stays flat.
#include <cstdint>
#include <optional>
#include <string>

class ServerProcessStat {
 public:
  // The process holding the UDP socket bound to `port` on this machine, if one can be seen.
  static std::optional<int> FindByPort(uint16_t port);
  // Whether `host` names this machine (a loopback address or "localhost").
  static bool IsLocalHost(const std::string& host);
  // The machine's load average over the last minute (runnable threads), which says how far a run on
  // a shared machine competed for its cores; nullopt where it cannot be read.
  static std::optional<double> MachineLoad();
  // Its load averages over one, five and fifteen minutes, "1.20 0.80 0.50" ("unknown" where they
  // cannot be read), for a report's line.
  static std::string MachineLoadText();

  explicit ServerProcessStat(int pid) : pid_(pid) {}
  int pid() const { return pid_; }
  // User plus system CPU seconds the process has used so far; nullopt once it cannot be read.
  std::optional<double> CpuSeconds() const;
  // Resident memory in KiB (VmRSS); nullopt once it cannot be read.
  std::optional<long> ResidentKb() const;

 private:
  int pid_;
};
