/*
 * Splits at the last colon and writes host and port only after the port has passed its checks, so
 * a failed call leaves both as they were.
 */
#include "common/ConnectAddress.h"

#include <charconv>

std::string ParseConnectAddress(const std::string& text, std::string& host, int& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return "expected HOST:PORT, e.g. 127.0.0.1:5055";
  const std::string portText = text.substr(colon + 1);
  int value = 0;
  const char* end = portText.data() + portText.size();
  const auto [stop, error] = std::from_chars(portText.data(), end, value);
  // from_chars stops at the first non-digit, so "5055x" fails on stop != end.
  if (portText.empty() || error != std::errc() || stop != end || value < 1 || value > 65535)
    return "the port of " + text + " is not a number from 1 to 65535";
  host = text.substr(0, colon);
  port = value;
  return {};
}
