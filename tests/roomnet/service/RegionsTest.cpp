/*
 * Runs region selection end to end: a client asks a name server for its regions, pings them and
 * goes on to the master of one. The two-region fixture makes one server slower than the other, so
 * that the ping decides the outcome. The tests then cover the measured choice, the remembered one,
 * a region asked for by code, and a single server that lists itself. Each step is waited for by
 * pumping the cluster until a condition holds.
 */
#include <gtest/gtest.h>

#include "roomnet/support/Cluster.h"

namespace roomnet::testing {
namespace {

ServerConfig RegionConfig(const std::string& code) {
  ServerConfig c = Cluster::TestConfig();
  c.nameServer = false;
  c.regionCode = code;
  c.regionName = "Region " + code;
  return c;
}

// Two regions (eu, us) and a name server listing them; us answers 30 ms late.
struct Regions {
  // The order fixes the indexes: eu is server 0, us is 1 and the name server is 2, which NamePort
  // relies on. The regions must be added first, because the name server's list is filled from
  // their actual ports.
  Regions() : cluster(RegionConfig("eu")) {
    ServerConfig us = RegionConfig("us");
    FaultConfig slow;
    slow.delayMs = 30;
    us.faults = slow;
    cluster.AddServer(us);
    ServerConfig name = Cluster::TestConfig();
    name.master = false;
    name.gameServer = false;
    name.regions = {{"eu", "Europe", "127.0.0.1", cluster.PortOf(0)},
                    {"us", "America", "127.0.0.1", cluster.PortOf(1)}};
    cluster.AddServer(name);
  }
  uint16_t NamePort() const { return cluster.PortOf(2); }
  Cluster cluster;
};

TEST(RegionsTest, TheNameServerListsItsRegionsAndTheClientPingsThem) {
  Regions r;
  Client& c = r.cluster.AddClient("Ann");
  ASSERT_TRUE(c.ConnectToNameServer("127.0.0.1", r.NamePort()));
  Recorder& events = r.cluster.EventsOf(c);
  ASSERT_TRUE(r.cluster.Pump([&] { return events.Has("RegionListReceived"); }));
  EXPECT_TRUE(events.Has("ConnectedToNameServer"));
  ASSERT_EQ(events.regions.size(), 2u);
  EXPECT_EQ(events.regions[0].code, "eu");
  EXPECT_EQ(events.regions[1].name, "America");
  // A ping of -1 marks a region that was not measured, so 0 or more shows that a measurement took
  // place.
  EXPECT_GE(events.regions[0].pingMs, 0);
  EXPECT_GE(events.regions[1].pingMs, 25) << "us answers 30 ms late";
  EXPECT_LT(events.regions[0].pingMs, events.regions[1].pingMs);
  EXPECT_EQ(c.State(), ClientState::ConnectedToNameServer);
}

TEST(RegionsTest, TheBestRegionIsChosenByPingAndRemembered) {
  Regions r;
  Client& c = r.cluster.AddClient("Ann");
  ASSERT_TRUE(c.ConnectToBestRegion("127.0.0.1", r.NamePort()));
  Recorder& events = r.cluster.EventsOf(c);
  ASSERT_TRUE(r.cluster.Pump([&] { return c.State() == ClientState::ConnectedToMaster; }));
  EXPECT_EQ(c.CurrentRegion(), "eu");
  EXPECT_EQ(c.BestRegion(), "eu");

  // Now eu is the slow one; the remembered choice is used without pinging.
  c.Disconnect();
  r.cluster.PumpFor(10);
  FaultConfig slow;
  slow.delayMs = 60;
  // eu now takes 60 ms against 30 for us, so a fresh measurement would pick us. Landing on eu
  // again can only come from the remembered choice.
  r.cluster.server().SetFaults(slow);
  events.Clear();
  ASSERT_TRUE(c.ConnectToBestRegion("127.0.0.1", r.NamePort()));
  ASSERT_TRUE(r.cluster.Pump([&] { return c.State() == ClientState::ConnectedToMaster; }));
  EXPECT_EQ(c.CurrentRegion(), "eu");
  EXPECT_EQ(events.regions.at(0).pingMs, -1) << "not pinged";

  // Forgotten, it is measured again.
  c.Disconnect();
  r.cluster.PumpFor(10);
  c.ForgetBestRegion();
  ASSERT_TRUE(c.ConnectToBestRegion("127.0.0.1", r.NamePort()));
  ASSERT_TRUE(r.cluster.Pump([&] { return c.State() == ClientState::ConnectedToMaster; }, 5000));
  EXPECT_EQ(c.CurrentRegion(), "us");
  EXPECT_EQ(c.BestRegion(), "us");
}

TEST(RegionsTest, AChosenRegionIsConnectedAndAnUnknownOneRefused) {
  Regions r;
  Client& c = r.cluster.AddClient("Ann");
  ASSERT_TRUE(c.ConnectToRegion("127.0.0.1", r.NamePort(), "us"));
  ASSERT_TRUE(r.cluster.Pump([&] { return c.State() == ClientState::ConnectedToMaster; }));
  EXPECT_EQ(c.CurrentRegion(), "us");

  Client& d = r.cluster.AddClient("Dan");
  // The call itself succeeds even for a region that does not exist; the refusal arrives later, as
  // the cause of a disconnect.
  ASSERT_TRUE(d.ConnectToRegion("127.0.0.1", r.NamePort(), "mars"));
  Recorder& events = r.cluster.EventsOf(d);
  ASSERT_TRUE(r.cluster.Pump([&] { return events.disconnected.has_value(); }));
  EXPECT_EQ(*events.disconnected, DisconnectCause::InvalidRegion);
}

TEST(RegionsTest, AnAllInOneServerListsItselfAsTheOnlyRegion) {
  Cluster cluster;
  Client& c = cluster.AddClient("Ann");
  // One server plays both parts: the port asked for regions is also the one listed for the region
  // "local".
  ASSERT_TRUE(c.ConnectToBestRegion("127.0.0.1", cluster.port()));
  ASSERT_TRUE(cluster.Pump([&] { return c.State() == ClientState::ConnectedToMaster; }));
  EXPECT_EQ(c.CurrentRegion(), "local");
  ASSERT_EQ(c.Regions().size(), 1u);
  EXPECT_EQ(c.Regions()[0].port, cluster.port());
}

}  // namespace
}  // namespace roomnet::testing
