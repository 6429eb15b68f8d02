/*
 * Sends one HTTP request per SDK call and folds each outcome into an SdkAnswer, so callers check
 * one ok flag instead of HTTP details. The methods go through one shared client held by Impl, and
 * Impl::From turns a missing response, an error status or a success into the answer. Two free
 * functions stand apart from the client: one picks the public host and port out of the record that
 * GetGameServer returns, the other reads the SDK's own port from text. Both accept port numbers by
 * the same rule, PortValue.
 */
#include "roomnet/server/fleet/AgonesSdk.h"

#include <httplib.h>

#include <charconv>
#include <nlohmann/json.hpp>

namespace roomnet {
namespace {

constexpr uint16_t DEFAULT_SDK_PORT = 9358;
// Caps only the quoted response body; the "HTTP 500: " in front of it comes on top.
constexpr size_t MAX_ERROR_BODY_BYTES = 200;

// A port given as a JSON number or, as protobuf's JSON mapping may write integers, as a string.
std::optional<uint16_t> PortValue(const nlohmann::json& value) {
  // Stays -1 for any other JSON type, a fraction such as 7000.5 included, so the range check below
  // rejects it.
  long long port = -1;
  if (value.is_number_integer()) {
    port = value.get<long long>();
  } else if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text has to be the number: "7000" passes, while "7000x" stops early and "" has no
    // digits, so both give nothing.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  }
  // Port 0 is refused too, since nobody can connect to it; checking before the cast keeps 65537
  // from wrapping round to 1.
  if (port <= 0 || port > 65535) return std::nullopt;
  return static_cast<uint16_t>(port);
}

}  // namespace

struct AgonesSdk::Impl {
  Impl(const std::string& host, uint16_t port, uint32_t timeoutMs) : client(host, port) {
    // The client takes whole seconds and the rest in microseconds: 2500 ms becomes 2 s and 500000
    // us.
    const time_t seconds = timeoutMs / 1000;
    const time_t micros = static_cast<time_t>(timeoutMs % 1000) * 1000;
    client.set_connection_timeout(seconds, micros);
    client.set_read_timeout(seconds, micros);
    client.set_write_timeout(seconds, micros);
  }

  static SdkAnswer From(const httplib::Result& result) {
    SdkAnswer answer;
    // An empty result means no HTTP response came at all, for example a refused connection or a
    // timeout, so there is no status to read.
    if (!result) {
      answer.error = httplib::to_string(result.error());
      return answer;
    }
    if (result->status < 200 || result->status >= 300) {
      answer.error = "HTTP " + std::to_string(result->status);
      if (!result->body.empty()) {
        answer.error += ": " + result->body.substr(0, MAX_ERROR_BODY_BYTES);
        // Error bodies often end in a newline, which would split the caller's log line.
        while (!answer.error.empty() && (answer.error.back() == '\n' || answer.error.back() == '\r'))
          answer.error.pop_back();
      }
      return answer;
    }
    answer.ok = true;
    answer.body = result->body;
    return answer;
  }

  // The body defaults to an empty JSON object, which is what the lifecycle calls without
  // parameters send.
  SdkAnswer Post(const char* path, const std::string& body = "{}") {
    return From(client.Post(path, body, "application/json"));
  }

  httplib::Client client;
};

AgonesSdk::AgonesSdk(std::string host, uint16_t port, uint32_t timeoutMs)
    : impl_(std::make_unique<Impl>(host, port, timeoutMs)) {}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
AgonesSdk::~AgonesSdk() = default;

SdkAnswer AgonesSdk::GetGameServer() {
  return Impl::From(impl_->client.Get("/gameserver"));
}

SdkAnswer AgonesSdk::Ready() {
  return impl_->Post("/ready");
}

SdkAnswer AgonesSdk::Health() {
  return impl_->Post("/health");
}

SdkAnswer AgonesSdk::Allocate() {
  return impl_->Post("/allocate");
}

SdkAnswer AgonesSdk::Shutdown() {
  return impl_->Post("/shutdown");
}

SdkAnswer AgonesSdk::SetLabel(const std::string& key, const std::string& value) {
  // Building the body as JSON escapes quotes and backslashes in key and value.
  const nlohmann::json body = {{"key", key}, {"value", value}};
  return Impl::From(impl_->client.Put("/metadata/label", body.dump(), "application/json"));
}

// Needs a non-null error, which is written only on failure. The checks run from the outside in
// (record, status, address, ports), so the message names the first thing that is lacking.
std::optional<PublicEndpoint> ReadPublicEndpoint(const std::string& gameServerJson,
                                                 const std::string& portName, std::string* error) {
  // With exceptions turned off, malformed text yields a discarded value, which the next check
  // catches.
  const nlohmann::json record = nlohmann::json::parse(gameServerJson, nullptr, false);
  if (record.is_discarded() || !record.is_object()) {
    *error = "the GameServer record is not a JSON object";
    return std::nullopt;
  }
  const auto status = record.find("status");
  if (status == record.end() || !status->is_object()) {
    *error = "the GameServer record has no status";
    return std::nullopt;
  }
  PublicEndpoint endpoint;
  if (auto address = status->find("address"); address != status->end() && address->is_string()) {
    endpoint.host = address->get<std::string>();
  }
  if (endpoint.host.empty()) {
    *error = "the GameServer record has no address yet";
    return std::nullopt;
  }
  std::string names;
  if (auto ports = status->find("ports"); ports != status->end() && ports->is_array()) {
    for (const nlohmann::json& p : *ports) {
      if (!p.is_object()) continue;
      const auto name = p.find("name");
      // A port without a text name counts as named "", so it still shows up in the list of names
      // below.
      const std::string n = name != p.end() && name->is_string() ? name->get<std::string>() : std::string();
      if (n != portName) {
        // Collects the names passed over for the final message: ports "query" and "beacon" end up
        // as "query", "beacon" in it.
        names += (names.empty() ? "" : ", ") + ("\"" + n + "\"");
        continue;
      }
      const auto port = p.find("port");
      // The first port with the right name decides: a bad number there ends the search instead of
      // trying later entries.
      if (port == p.end() || !PortValue(*port)) {
        *error = "the GameServer's port \"" + portName + "\" has no valid port number";
        return std::nullopt;
      }
      endpoint.port = *PortValue(*port);
      return endpoint;
    }
  }
  *error = "the GameServer record has no port named \"" + portName + "\"" +
           (names.empty() ? std::string(" (it lists none)") : " (it lists " + names + ")");
  return std::nullopt;
}

std::optional<uint16_t> SdkPortFromEnvironment(const char* value) {
  if (!value || !*value) return DEFAULT_SDK_PORT;
  // Wrapping the text as a JSON string reuses PortValue's text branch, so "9358" is accepted while
  // "0", "70000" and "abc" give nothing.
  return PortValue(nlohmann::json(std::string(value)));
}

}  // namespace roomnet
