#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "roomnet/client/ClientListener.h"
#include "roomnet/client/ClientTypes.h"
#include "roomnet/protocol/Codes.h"
#include "roomnet/protocol/CustomTypeRegistry.h"

namespace roomnet {

// A client of the room service. Nothing happens on another thread: operations queue what they send,
// and Service() (call it every frame) sends, receives and raises the listeners' events in order.
// Operations return false when they cannot be made in the current state or break a size bound; the
// server's answer (success or refusal) arrives later as an event.
//
// A connection that drops inside a room (silence, or a break that is not this client's own leave or
// disconnect) is not the end: when the room handed a rejoin ticket, the client reconnects by itself to
// the room's server with backoff (ReconnectSettings), takes its slot back under the same actor number
// and brings the room up to date as a late joiner would, raising only what changed. Listeners hear
// OnReconnecting, then OnRejoinedRoom, or OnRejoinFailed and OnDisconnected when it gives up.
//
// Offline mode is the same API with no sockets: a create or random join makes a one-member local room
// whose master client is this client, and remote calls reach this client alone.
class Client {
 public:
  explicit Client(ClientSettings settings = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void AddListener(ClientListener* listener);
  void RemoveListener(ClientListener* listener);
  // Custom value types; register the same codes on every client before connecting.
  CustomTypeRegistry& CustomTypes();

  // --- Connection ---
  // A master server (self-hosted or a region's) at host:port.
  bool ConnectToMaster(const std::string& host, uint16_t port);
  // The name server: lists its regions and pings them (OnRegionListReceived), staying connected to it.
  bool ConnectToNameServer(const std::string& host, uint16_t port);
  // Through the name server to the master of one region; an unknown code ends with InvalidRegion.
  bool ConnectToRegion(const std::string& host, uint16_t port, const std::string& regionCode);
  // Through the name server to the region with the best ping; the choice is remembered, and a
  // remembered region is used without pinging again.
  bool ConnectToBestRegion(const std::string& host, uint16_t port);
  // Ends the connection (or offline play); OnDisconnected(DisconnectByClientLogic) follows.
  void Disconnect();

  const std::string& BestRegion() const;
  void SetBestRegion(const std::string& code);
  void ForgetBestRegion();
  // The region of the master this client is connected to (empty when not connected).
  const std::string& CurrentRegion() const;
  const std::vector<RegionInfo>& Regions() const;

  // Switching on needs a disconnected client and raises OnConnectedToMaster; off ends offline play.
  bool SetOfflineMode(bool on);
  bool OfflineMode() const;

  // --- State ---
  ClientState State() const;
  bool IsConnectedAndReady() const;  // connected to a master or in a room (also offline)
  bool InLobby() const;
  bool InRoom() const;
  const std::string& UserId() const;
  const std::string& Nickname() const;
  void SetNickname(const std::string& nickname);  // used by the next connection
  const JoinedRoom* CurrentRoom() const;
  const Player* LocalPlayer() const;
  int32_t LocalActorNumber() const;
  // False while reconnecting: the room has handed the role to a member who is there.
  bool IsMasterClient() const;
  const Player* MasterClient() const;
  const Player* FindPlayer(int32_t actor) const;
  // The lobby's joinable rooms: open, visible, not removed.
  const std::map<std::string, RoomInfo>& RoomList() const;
  // Objects instantiated over the network in the current room, by view id.
  const std::map<int32_t, NetworkObject>& NetworkObjects() const;
  // True when this client controls the view: its own object, or a room object or scene view while
  // it is the master client.
  bool IsMine(int32_t viewId) const;

  // --- Lobby and rooms ---
  bool JoinLobby();
  bool LeaveLobby();
  // An empty name lets the server pick a unique one.
  bool CreateRoom(const std::string& name, const RoomOptions& options, const Table& playerProperties = {});
  bool JoinRoom(const std::string& name, const std::string& password = {},
                const Table& playerProperties = {});
  // A room whose lobby-visible properties contain every expected pair (and of that capacity, when not
  // 0). Rooms with a password are never joined at random.
  bool JoinRandomRoom(const Table& expected = {}, int32_t maxPlayers = 0, const Table& playerProperties = {});
  bool LeaveRoom();

  // --- In a room (the server decides; refusals arrive as OnOperationRefused) ---
  // Changed pairs; a null value removes the key. Applied when the server's broadcast comes back.
  bool SetRoomProperties(const Table& changes);
  bool SetPlayerProperties(int32_t actor, const Table& changes);
  bool SetLocalPlayerProperties(const Table& changes);
  bool SetRoomOpen(bool open);
  bool SetRoomVisible(bool visible);
  bool SetMaxPlayers(int32_t maxPlayers);
  bool SetRoomPassword(const std::string& password);
  bool SetLobbyKeys(const std::vector<std::string>& keys);
  bool SetMasterClient(int32_t actor);

  // Runs method on the view for the target; the sender's own copy (All, or MasterClient or Player
  // naming itself) is delivered at its next Service without a round trip.
  bool SendRpc(int32_t viewId, const std::string& method, RpcTarget target, const Array& args = {},
               int32_t targetActor = 0);
  // Creates an object on every member; returns its view id. The creator gets no OnInstantiate: it
  // creates its copy itself. Room objects need the master client.
  std::optional<int32_t> Instantiate(const std::string& templateName, const Vec3& position,
                                     const Quat& rotation, const Array& data = {}, bool roomObject = false);
  // Destroys an object this client controls; the others get OnDestroy.
  bool Destroy(int32_t viewId);
  // Queues a stream update for a view this client controls; the newest one per view leaves at the
  // send rate.
  bool SendStream(int32_t viewId, const Array& data);
  void SetSendRate(int32_t perSecond);

  // Master client only: every member loads the level, late joiners too (OnLoadLevel).
  bool LoadLevel(const std::string& level);
  // Held while false: room events wait until it is set again.
  void SetMessageQueueRunning(bool running);
  bool IsMessageQueueRunning() const;

  // --- Pump ---
  void Service();
  // Sends what is queued now, e.g. before the application is paused.
  void SendOutgoingCommands();

  // --- Measurements ---
  int32_t RoundTripMs() const;  // -1 before the first answer
  // The descriptor of the socket the client reads, for a caller that runs many clients and services
  // each when it becomes readable (poll, epoll) rather than on a timer; -1 while not connected.
  int SocketHandle() const;
  const ServerStatistics& Statistics() const;
  // The reconnect attempt under way (1 for the first) while Reconnecting, else 0.
  uint32_t ReconnectAttempt() const;
  TrafficStats Traffic() const;
  void SetFaults(const FaultConfig& faults);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace roomnet
