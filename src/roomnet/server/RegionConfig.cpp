/*
 * Turns region settings from text into RegionEntry values. ParseRegionsText cuts a file into lines
 * and hands each to ParseRegion, which splits off the code and name and passes the rest to
 * ParseHostPort. The first failure stops the whole parse, so a caller gets either a complete list
 * or nothing.
 */
#include "roomnet/server/RegionConfig.h"

#include <charconv>

#include "roomnet/protocol/Limits.h"

namespace roomnet {
namespace {

// Dropping '\r' lets files with CRLF line ends parse like plain ones.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool ParseHostPort(std::string_view text, std::string* host, uint16_t* port) {
  // The last colon splits, so a host may hold colons itself: "[::1]:5055" gives host "[::1]" and
  // port 5055.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size()) return false;
  const std::string_view portText = text.substr(colon + 1);
  unsigned value = 0;
  auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
  // from_chars stops at the first non-digit, so the end check is what rejects "50x".
  if (ec != std::errc() || end != portText.data() + portText.size() || value == 0 || value > 65535)
    return false;
  *host = std::string(text.substr(0, colon));
  *port = static_cast<uint16_t>(value);
  return host->size() <= MAX_ADDRESS_BYTES;
}

std::optional<RegionEntry> ParseRegion(std::string_view text, std::string* error) {
  text = Trim(text);
  // The first '=' and the last '@' bound the name, so "eu=A=B@C@host:5055" gives code "eu", name
  // "A=B@C" and host "host".
  const size_t eq = text.find('=');
  const size_t at = text.rfind('@');
  if (eq == std::string_view::npos || at == std::string_view::npos || at < eq) {
    if (error) *error = "expected CODE=NAME@HOST:PORT, got \"" + std::string(text) + "\"";
    return std::nullopt;
  }
  RegionEntry r;
  r.code = std::string(Trim(text.substr(0, eq)));
  r.name = std::string(Trim(text.substr(eq + 1, at - eq - 1)));
  if (r.code.empty() || r.code.size() > MAX_NAME_BYTES || r.name.size() > MAX_NAME_BYTES) {
    if (error) *error = "region code must be 1 to 64 bytes and its name at most 64";
    return std::nullopt;
  }
  if (!ParseHostPort(Trim(text.substr(at + 1)), &r.host, &r.port)) {
    if (error) *error = "bad HOST:PORT in \"" + std::string(text) + "\"";
    return std::nullopt;
  }
  if (r.name.empty()) r.name = r.code;
  return r;
}

std::optional<std::vector<RegionEntry>> ParseRegionsText(std::string_view text, std::string* error) {
  std::vector<RegionEntry> out;
  size_t lineNumber = 0;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = Trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    // Blank and comment lines count too, so the number in an error matches the line in an editor.
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    std::string why;
    std::optional<RegionEntry> r = ParseRegion(line, &why);
    if (!r) {
      if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
      return std::nullopt;
    }
    for (const RegionEntry& existing : out) {
      if (existing.code == r->code) {
        if (error) *error = "line " + std::to_string(lineNumber) + ": region " + r->code + " listed twice";
        return std::nullopt;
      }
    }
    out.push_back(*r);
  }
  return out;
}

}  // namespace roomnet
