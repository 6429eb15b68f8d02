#include <gtest/gtest.h>

#include "roomnet/server/fleet/AgonesSdk.h"
#include "roomnet/support/StandInSdk.h"

namespace roomnet {
namespace {

struct EndpointCase {
  const char* name;
  const char* record;
  const char* host;  // null: no endpoint
  uint16_t port;
  const char* error;  // part of the reason when there is no endpoint
};

class ReadPublicEndpointTest : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(ReadPublicEndpointTest, ReadsTheAddressAndTheNamedPort) {
  const EndpointCase& c = GetParam();
  std::string error;
  const auto endpoint = ReadPublicEndpoint(c.record, "game", &error);
  // A null host marks a case that must fail, and then only the part of the reason given in the
  // case is compared.
  if (c.host) {
    ASSERT_TRUE(endpoint) << error;
    EXPECT_EQ(endpoint->host, c.host);
    EXPECT_EQ(endpoint->port, c.port);
  } else {
    EXPECT_FALSE(endpoint);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// The first record lists metrics before game, so 7044 can only be found by name, not by taking the
// first port. Port 70000 does not fit 16 bits: cut down unchecked it would become 4464 and look
// valid.
INSTANTIATE_TEST_SUITE_P(
    Records, ReadPublicEndpointTest,
    ::testing::Values(
        EndpointCase{"NamedPortAmongOthers",
                     R"({"status":{"state":"Scheduled","address":"35.1.2.3",)"
                     R"("ports":[{"name":"metrics","port":9100},{"name":"game","port":7044}]}})",
                     "35.1.2.3", 7044, ""},
        EndpointCase{"PortWrittenAsText",
                     R"({"status":{"address":"10.0.0.9","ports":[{"name":"game","port":"7123"}]}})",
                     "10.0.0.9", 7123, ""},
        EndpointCase{"NoAddressYet", R"({"status":{"address":"","ports":[{"name":"game","port":7001}]}})",
                     nullptr, 0, "no address yet"},
        EndpointCase{"OtherPortsOnly",
                     R"({"status":{"address":"1.2.3.4","ports":[{"name":"default","port":7001}]}})", nullptr,
                     0, "no port named \"game\" (it lists \"default\")"},
        EndpointCase{"NoPorts", R"({"status":{"address":"1.2.3.4"}})", nullptr, 0, "(it lists none)"},
        EndpointCase{"PortOutOfRange",
                     R"({"status":{"address":"1.2.3.4","ports":[{"name":"game","port":70000}]}})", nullptr, 0,
                     "no valid port number"},
        EndpointCase{"NoStatus", R"({"object_meta":{"name":"gs-1"}})", nullptr, 0, "no status"},
        EndpointCase{"NotJson", "<html>bad gateway</html>", nullptr, 0, "not a JSON object"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SdkPortFromEnvironmentTest, DefaultsTo9358AndRejectsWhatIsNoPort) {
  // Null is what getenv returns for an unset variable; an empty value counts as unset too, while 0
  // is an error and does not fall back to the default.
  EXPECT_EQ(SdkPortFromEnvironment(nullptr), 9358);
  EXPECT_EQ(SdkPortFromEnvironment(""), 9358);
  EXPECT_EQ(SdkPortFromEnvironment("9400"), 9400);
  EXPECT_FALSE(SdkPortFromEnvironment("0"));
  EXPECT_FALSE(SdkPortFromEnvironment("65536"));
  EXPECT_FALSE(SdkPortFromEnvironment("93x8"));
}

TEST(AgonesSdkTest, SpeaksTheSdksRestPathsAndBodies) {
  testing::StandInSdk sdk;
  // The endpoint is set before the client asks, because the record read below must carry port
  // 7777.
  sdk.SetEndpoint("127.0.0.1", {{"game", 7777}});
  AgonesSdk client("127.0.0.1", sdk.Port(), 1000);
  const SdkAnswer record = client.GetGameServer();
  ASSERT_TRUE(record.ok) << record.error;
  std::string error;
  EXPECT_EQ(ReadPublicEndpoint(record.body, "game", &error)->port, 7777);
  EXPECT_TRUE(client.Ready().ok);
  EXPECT_TRUE(client.Health().ok);
  EXPECT_TRUE(client.Allocate().ok);
  EXPECT_TRUE(client.SetLabel("rooms", "3").ok);
  EXPECT_TRUE(client.Shutdown().ok);
  std::vector<std::string> seen;
  for (const auto& c : sdk.Calls()) seen.push_back(c.method + " " + c.path);
  // The whole list is compared, so an extra request, a missing one or a changed order fails as
  // well.
  EXPECT_EQ(seen, (std::vector<std::string>{"GET /gameserver", "POST /ready", "POST /health",
                                            "POST /allocate", "PUT /metadata/label", "POST /shutdown"}));
  EXPECT_EQ(sdk.Labels("rooms"), std::vector<std::string>{"3"});
  // Index 1 is the POST to /ready, right after the GET; a call without arguments still sends an
  // empty JSON object.
  EXPECT_EQ(sdk.Calls().at(1).body, "{}");
}

TEST(AgonesSdkTest, AnErrorStatusOrNoServerIsAFailureWithItsReason) {
  testing::StandInSdk sdk;
  sdk.SetMode(testing::StandInSdk::Mode::Fail);
  AgonesSdk client("127.0.0.1", sdk.Port(), 1000);
  const SdkAnswer failed = client.Ready();
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, "HTTP 500: the SDK server is unwell");

  // Nobody listens on this port, so no HTTP status exists to report. The exact text is left open
  // and only has to be present.
  AgonesSdk nobody("127.0.0.1", testing::StandInSdk::UnusedPort(), 300);
  const SdkAnswer unanswered = nobody.Health();
  EXPECT_FALSE(unanswered.ok);
  EXPECT_FALSE(unanswered.error.empty());
}

}  // namespace
}  // namespace roomnet
