#include <gtest/gtest.h>

#include "OfflineManagerFixture.h"
#include "game/network/RoomConnection.h"

using game::ConnectionState;
using game::ConnectionStep;

namespace {

TEST(RoomConnection, EveryStepMovesTheStateFromOnePlace) {
  struct Case {
    ConnectionState from;
    ConnectionStep step;
    ConnectionState to;
  };
  const Case cases[] = {
      // Choosing how to connect replaces whatever came before, offline play included.
      {ConnectionState::Offline, ConnectionStep::ConnectToBestRegion,
       ConnectionState::ConnectingToBestRegion},
      {ConnectionState::Offline, ConnectionStep::ConnectToRegion, ConnectionState::ConnectingToRegion},
      {ConnectionState::ConnectingToBestRegion, ConnectionStep::ConnectToMaster,
       ConnectionState::ConnectingToMaster},
      {ConnectionState::ConnectedToCloud, ConnectionStep::PlayOffline, ConnectionState::Offline},
      {ConnectionState::ConnectingToBestRegion, ConnectionStep::ConnectToSelectedRegion,
       ConnectionState::ConnectingToSelectedRegion},
      // Arriving on a master.
      {ConnectionState::ConnectingToBestRegion, ConnectionStep::ConnectedToMaster,
       ConnectionState::ConnectedToCloud},
      {ConnectionState::ConnectingToRegion, ConnectionStep::ConnectedToMaster,
       ConnectionState::ConnectedToCloud},
      {ConnectionState::ConnectingToMaster, ConnectionStep::ConnectedToMaster,
       ConnectionState::ConnectedToSelfHosted},
      {ConnectionState::ConnectingToSelectedRegion, ConnectionStep::ConnectedToMaster,
       ConnectionState::ConnectingToRegion},
      {ConnectionState::Idle, ConnectionStep::ConnectedToMaster, ConnectionState::ConnectedToCloud},
      {ConnectionState::Offline, ConnectionStep::ConnectedToMaster, ConnectionState::Offline},
      // A connection that ends; offline play and an attempt on its way keep their state.
      {ConnectionState::ConnectedToCloud, ConnectionStep::Disconnected, ConnectionState::Idle},
      {ConnectionState::ConnectedToSelfHosted, ConnectionStep::Disconnected, ConnectionState::Idle},
      {ConnectionState::Offline, ConnectionStep::Disconnected, ConnectionState::Offline},
      {ConnectionState::ConnectingToRegion, ConnectionStep::Disconnected,
       ConnectionState::ConnectingToRegion},
      // A connection that could not even start leaves nothing on its way; offline play stays.
      {ConnectionState::ConnectingToMaster, ConnectionStep::StartFailed, ConnectionState::Idle},
      {ConnectionState::ConnectingToBestRegion, ConnectionStep::StartFailed, ConnectionState::Idle},
      {ConnectionState::Offline, ConnectionStep::StartFailed, ConnectionState::Offline},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game::NextConnectionState(c.from, c.step), c.to)
        << game::ConnectionStateName(c.from) << " + step " << static_cast<int>(c.step);
  }
}

TEST(RoomConnection, ADropInARoomReconnectsAndTheRejoinReturnsToTheStateBeforeIt) {
  struct Case {
    ConnectionState from;
    ConnectionStep step;
    ConnectionState beforeDrop;
    ConnectionState to;
  };
  using S = ConnectionState;
  const Case cases[] = {
      {S::ConnectedToCloud, ConnectionStep::Reconnecting, S::Idle, S::Reconnecting},
      {S::ConnectedToSelfHosted, ConnectionStep::Reconnecting, S::Idle, S::Reconnecting},
      // Nothing to reconnect to offline or before a connection stands.
      {S::Offline, ConnectionStep::Reconnecting, S::Idle, S::Offline},
      {S::ConnectingToMaster, ConnectionStep::Reconnecting, S::Idle, S::ConnectingToMaster},
      {S::Reconnecting, ConnectionStep::Rejoined, S::ConnectedToCloud, S::ConnectedToCloud},
      {S::Reconnecting, ConnectionStep::Rejoined, S::ConnectedToSelfHosted, S::ConnectedToSelfHosted},
      {S::ConnectedToCloud, ConnectionStep::Rejoined, S::ConnectedToSelfHosted, S::ConnectedToCloud},
      // Giving up ends like any disconnect; a late arrival on the master changes nothing.
      {S::Reconnecting, ConnectionStep::Disconnected, S::ConnectedToCloud, S::Idle},
      {S::Reconnecting, ConnectionStep::ConnectedToMaster, S::ConnectedToCloud, S::Reconnecting},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game::NextConnectionState(c.from, c.step, c.beforeDrop), c.to)
        << game::ConnectionStateName(c.from) << " + step " << static_cast<int>(c.step);
  }
}

struct ManagerConnection : nettest::OfflineManager {};

// Offline play chosen first and a region connection started afterwards is no longer offline play (the
// arrival on the master then joins the lobby instead of making an offline room).
TEST_F(ManagerConnection, AConnectionStartedAfterOfflinePlayLeavesOfflinePlay) {
  manager->PlayOffline();
  ASSERT_TRUE(manager->isConnectOffline());
  manager->region = "eu";
  manager->ConnectToRegion();
  EXPECT_FALSE(manager->isConnectOffline());
  EXPECT_TRUE(manager->isConnectingToBestRegion()) << "the chosen region goes through the best one first";
  EXPECT_TRUE(manager->isConnectingToSelectedRegion());
  EXPECT_FALSE(manager->isConnectedToBestRegion());
}

// A best-region attempt that never arrived does not mark a later self-hosted connection as the best
// region.
TEST_F(ManagerConnection, ASelfHostedConnectionForgetsAnEarlierCloudAttempt) {
  manager->ConnectToBestCloudServer();
  ASSERT_TRUE(manager->isConnectingToBestRegion());
  manager->Disconnect();
  manager->ConnectToMaster();
  EXPECT_EQ(manager->connectionState(), ConnectionState::ConnectingToMaster);
  EXPECT_FALSE(manager->isConnectingToBestRegion());
  EXPECT_FALSE(manager->isConnectingToSelectedRegion());
}

}  // namespace
