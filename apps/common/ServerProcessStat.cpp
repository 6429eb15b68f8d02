/*
 * Reads Linux's /proc to find the process that holds a local UDP port and to measure its CPU time,
 * its memory and the load of the machine. FindByPort goes from port to socket inode, then from
 * inode to the process with a descriptor linked to it; CpuSeconds and ResidentKb read the files of
 * the process in pid_. The figures are read afresh on each call, and one that cannot be read comes
 * back as nullopt, or as "unknown" in the load text.
 */
#include "common/ServerProcessStat.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The socket inode of a UDP socket bound to `port` in one of /proc/net/udp and udp6.
std::optional<std::string> SocketInode(uint16_t port) {
  for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      const size_t colon = local.rfind(':');
      if (colon == std::string::npos || inode.empty() || inode == "0") continue;
      unsigned long value = 0;
      try {
        // The port is in hexadecimal after the colon: 13BF reads as 5055.
        value = std::stoul(local.substr(colon + 1), nullptr, 16);
      } catch (...) {
        continue;
      }
      if (value == port) return inode;
    }
  }
  return std::nullopt;
}

}  // namespace

bool ServerProcessStat::IsLocalHost(const std::string& host) {
  // rfind with position 0 tests only the start of the string, so it works as a prefix check.
  return host == "localhost" || host.rfind("127.", 0) == 0 || host == "::1";
}

std::optional<int> ServerProcessStat::FindByPort(uint16_t port) {
  const std::optional<std::string> inode = SocketInode(port);
  if (!inode) return std::nullopt;
  const std::string target = "socket:[" + *inode + "]";
  std::error_code error;
  for (const auto& process : fs::directory_iterator("/proc", error)) {
    const std::string name = process.path().filename().string();
    // Only the all-digit names in /proc are process ids, which also makes the stoi below fit.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // With an error code, a descriptor directory that may not be opened gives an empty loop, and
    // the search moves on to the next process.
    std::error_code fdError;
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
      std::error_code linkError;
      if (fs::read_symlink(fd.path(), linkError).string() == target) return std::stoi(name);
    }
  }
  return std::nullopt;
}

std::optional<double> ServerProcessStat::CpuSeconds() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return std::nullopt;
  // The command name may hold spaces and parentheses: the fields start after the last ')'.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // Skips the parenthesis and the space after it, so the first field read is the state.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  // A line that ends before field 15 leaves the stream failed, so no partial sum is returned.
  if (!fields) return std::nullopt;
  // Both times are in clock ticks: at 100 ticks a second, 200 + 50 gives 2.5 seconds.
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::optional<double> ServerProcessStat::MachineLoad() {
  std::ifstream in("/proc/loadavg");
  double oneMinute = 0;
  if (!(in >> oneMinute)) return std::nullopt;
  return oneMinute;
}

std::string ServerProcessStat::MachineLoadText() {
  std::ifstream in("/proc/loadavg");
  double one = 0, five = 0, fifteen = 0;
  if (!(in >> one >> five >> fifteen)) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
  return text;
}

std::optional<long> ServerProcessStat::ResidentKb() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // atol skips the blanks after the six-character label and stops before the unit.
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return std::nullopt;
}
