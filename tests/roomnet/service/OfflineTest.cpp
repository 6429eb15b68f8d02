/*
 * Runs a Client in offline mode, where it plays master and room for itself, and checks that the
 * usual calls and events still work. Each test turns the mode on, makes requests, calls Service
 * and then reads what the Recorder collected. The last test uses a Cluster instead, because it
 * needs a client that is already connected.
 */
#include <gtest/gtest.h>

#include "roomnet/support/Cluster.h"

namespace roomnet::testing {
namespace {

// Offline play needs no server at all; the client is serviced alone.
struct Offline {
  Offline() {
    ClientSettings s;
    s.nickname = "Solo";
    client = std::make_unique<Client>(s);
    client->AddListener(&events);
  }
  // Takes the place of pumping a cluster. There is no remote side to wait for, so a fixed number
  // of passes is enough before the results are read.
  void Service(int times = 3) {
    for (int i = 0; i < times; ++i) client->Service();
  }
  std::unique_ptr<Client> client;
  Recorder events;
};

TEST(OfflineTest, ARandomJoinMakesAOneMemberRoomWhoseMasterIsThisClient) {
  Offline o;
  ASSERT_TRUE(o.client->SetOfflineMode(true));
  o.Service();
  EXPECT_TRUE(o.events.Has("ConnectedToMaster"));
  EXPECT_TRUE(o.client->IsConnectedAndReady());
  // Online, a filter that fits no room ends in JoinRandomFailed. Offline there is no other room to
  // search, so the client creates one, hence CreatedRoom ahead of JoinedRoom below.
  ASSERT_TRUE(o.client->JoinRandomRoom({{"S", Value("Map")}}));
  o.Service();
  EXPECT_EQ(o.events.events, (std::vector<std::string>{"ConnectedToMaster", "CreatedRoom", "JoinedRoom"}));
  ASSERT_TRUE(o.client->InRoom());
  EXPECT_TRUE(o.client->IsMasterClient());
  EXPECT_EQ(o.client->CurrentRoom()->PlayerCount(), 1);
  EXPECT_EQ(o.client->LocalPlayer()->nickname, "Solo");
  EXPECT_EQ(o.client->Traffic().packetsSent, 0u) << "no sockets";
}

TEST(OfflineTest, RemoteCallsReachOnlyThisClientAndOnlyWhenItIsATarget) {
  Offline o;
  o.client->SetOfflineMode(true);
  o.client->CreateRoom("solo", {});
  o.Service();
  o.client->SendRpc(999, "RpcAll", RpcTarget::All);
  // The room has one member, so this call has nobody to reach and must be missing from the
  // recorded list.
  o.client->SendRpc(999, "RpcOthers", RpcTarget::Others);
  o.client->SendRpc(999, "RpcMaster", RpcTarget::MasterClient);
  // The last argument is the target actor. It is 1, this client's own number, so the call comes
  // back to it.
  o.client->SendRpc(999, "RpcSelf", RpcTarget::Player, {}, 1);
  o.Service();
  std::vector<std::string> methods;
  for (const RemoteCall& c : o.events.calls) methods.push_back(c.method);
  EXPECT_EQ(methods, (std::vector<std::string>{"RpcAll", "RpcMaster", "RpcSelf"}));
  EXPECT_EQ(o.events.calls[0].senderActor, 1);
}

TEST(OfflineTest, PropertiesObjectsAndLevelsWorkLocally) {
  Offline o;
  o.client->SetOfflineMode(true);
  o.client->CreateRoom("solo", {});
  o.Service();
  o.client->SetRoomProperties({{"St", Value(uint8_t{1})}});
  o.client->SetLocalPlayerProperties({{"T", Value(uint8_t{2})}});
  o.client->SetRoomOpen(false);
  auto view = o.client->Instantiate("Character", {}, {});
  // The final true makes this an object of the room and not of the player. It still counts as this
  // client's own, because room objects belong to the master client.
  auto bot = o.client->Instantiate("Bot", {}, {}, {}, true);
  ASSERT_TRUE(view && bot);
  EXPECT_EQ(*view, 1001);
  EXPECT_TRUE(o.client->IsMine(*bot));
  // Counted before the level load, which clears both objects.
  EXPECT_EQ(o.client->NetworkObjects().size(), 2u);
  o.client->LoadLevel("Arena");
  o.Service();
  EXPECT_EQ(TableGet(o.client->CurrentRoom()->properties, "St").AsByte(), 1);
  EXPECT_EQ(TableGet(o.client->LocalPlayer()->properties, "T").AsByte(), 2);
  EXPECT_FALSE(o.client->CurrentRoom()->isOpen);
  EXPECT_TRUE(o.events.Has("RoomProperties"));
  EXPECT_TRUE(o.events.Has("PlayerProperties 1"));
  EXPECT_TRUE(o.events.Has("LoadLevel Arena"));
  EXPECT_TRUE(o.client->NetworkObjects().empty()) << "the level load cleared them";
}

TEST(OfflineTest, LeavingAndDisconnectingEndOfflinePlay) {
  Offline o;
  o.client->SetOfflineMode(true);
  o.client->JoinRandomRoom();
  o.Service();
  // Turned down by the return value alone. The later check for exactly one failure also shows that
  // this attempt recorded none.
  EXPECT_FALSE(o.client->JoinRoom("elsewhere")) << "already in a room";
  ASSERT_TRUE(o.client->LeaveRoom());
  o.Service();
  EXPECT_TRUE(o.events.Has("LeftRoom"));
  // Once for entering offline mode and once for returning from the room.
  EXPECT_EQ(o.events.Count("ConnectedToMaster"), 2);
  // Unlike a random join, a join by name does not create the room, so it fails with RoomNotFound.
  ASSERT_TRUE(o.client->JoinRoom("by-name"));
  o.Service();
  ASSERT_EQ(o.events.failures.size(), 1u);
  EXPECT_EQ(o.events.failures[0].code, static_cast<uint16_t>(RoomError::RoomNotFound));
  o.client->Disconnect();
  o.Service();
  EXPECT_EQ(o.events.disconnected, DisconnectCause::DisconnectByClientLogic);
  EXPECT_FALSE(o.client->OfflineMode());
  EXPECT_EQ(o.client->State(), ClientState::Disconnected);
}

TEST(OfflineTest, OfflineModeCannotStartWhileConnected) {
  Cluster cluster;
  Client& a = cluster.Connected("A");
  EXPECT_FALSE(a.SetOfflineMode(true));
  EXPECT_FALSE(a.OfflineMode());
}

}  // namespace
}  // namespace roomnet::testing
