#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "roomnet/server/ServerConfig.h"

namespace roomnet {

// One region as a command-line value: CODE=NAME@HOST:PORT (NAME may hold spaces; HOST may be a name).
std::optional<RegionEntry> ParseRegion(std::string_view text, std::string* error);

// A regions file: one region per line in the same form; blank lines and lines starting with # are
// skipped. Fails on the first bad line, naming it.
std::optional<std::vector<RegionEntry>> ParseRegionsText(std::string_view text, std::string* error);

// HOST:PORT, e.g. for the master a game server registers with.
bool ParseHostPort(std::string_view text, std::string* host, uint16_t* port);

}  // namespace roomnet
