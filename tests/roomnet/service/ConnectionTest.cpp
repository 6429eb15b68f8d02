#include <gtest/gtest.h>

#include "roomnet/support/Cluster.h"

namespace roomnet::testing {
namespace {

TEST(ConnectionTest, AClientConnectsToTheMasterWithItsIdentity) {
  Cluster cluster;
  Client& a = cluster.Connected("Ann");
  EXPECT_TRUE(cluster.EventsOf(a).Has("ConnectedToMaster"));
  EXPECT_EQ(a.CurrentRegion(), "local");
  EXPECT_EQ(a.UserId(), "user-Ann");
  EXPECT_TRUE(cluster.LogsContain("user \"user-Ann\" nickname \"Ann\""));
}

}  // namespace
}  // namespace roomnet::testing
