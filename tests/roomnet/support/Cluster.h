/*
 * Runs servers, clients and raw protocol peers inside one test and keeps what they received for
 * later checks. A Cluster owns them all and pairs each client with a Recorder, which turns the
 * client's callbacks into texts and typed lists. A RawPeer has its own Transport and no Client, so
 * a test decides exactly which bytes go out. A test adds participants, pumps until a condition on
 * those records holds, then inspects them.
 */
#pragma once

// Test support: a room service and clients in one process over real ENet on 127.0.0.1, pumped
// together from the test's thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "roomnet/client/Client.h"
#include "roomnet/protocol/Transport.h"
#include "roomnet/protocol/Wire.h"
#include "roomnet/server/Server.h"

namespace roomnet::testing {

// Records every event of one client, as text and as values.
class Recorder : public ClientListener {
 public:
  // One text per callback in order of arrival, except for streams and statistics, which go only to
  // their own lists. The typed lists below hold the values behind these texts.
  std::vector<std::string> events;
  std::vector<std::vector<RoomInfo>> roomUpdates;
  std::vector<RemoteCall> calls;
  // Copies taken in the callback. A later OnDestroy adds its id to destroyed and leaves the entry
  // here.
  std::vector<NetworkObject> instantiated;
  std::vector<int32_t> destroyed;
  std::vector<std::pair<int32_t, Array>> streams;
  std::vector<Table> roomChanges;
  std::vector<std::pair<int32_t, Table>> playerChanges;
  std::vector<std::string> levels;
  std::vector<int32_t> masters;
  std::vector<int32_t> entered, left;
  // Empty until OnDisconnected, then the latest cause. OnReconnecting leaves it alone, so a client
  // that is still trying to come back can be told from one that has dropped.
  std::optional<DisconnectCause> disconnected;
  struct Failure {
    // One of Rejoin, Create, Join or JoinRandom, which tells apart the four callbacks that share
    // this list.
    std::string what;
    uint16_t code;
    std::string message;
  };
  std::vector<Failure> failures;
  struct Refusal {
    Operation op;
    uint16_t code;
    int32_t subject;
  };
  std::vector<Refusal> refusals;
  std::vector<RegionInfo> regions;
  std::vector<ServerStatistics> statistics;

  bool Has(const std::string& event) const;
  int Count(const std::string& event) const;
  void Clear();

  void OnConnectedToNameServer() override { events.push_back("ConnectedToNameServer"); }
  void OnRegionListReceived(const std::vector<RegionInfo>& r) override {
    // Replaces the previous list, whereas roomUpdates keeps every list it was given.
    regions = r;
    events.push_back("RegionListReceived");
  }
  void OnConnectedToMaster() override { events.push_back("ConnectedToMaster"); }
  void OnDisconnected(DisconnectCause cause) override {
    disconnected = cause;
    events.push_back(std::string("Disconnected ") + CauseName(cause));
  }
  void OnReconnecting(DisconnectCause cause) override {
    events.push_back(std::string("Reconnecting ") + CauseName(cause));
  }
  void OnRejoinedRoom() override { events.push_back("RejoinedRoom"); }
  void OnRejoinFailed(uint16_t code, const std::string& message) override {
    failures.push_back({"Rejoin", code, message});
    events.push_back("RejoinFailed");
  }
  void OnPlayerInactive(const Player& p) override {
    events.push_back("PlayerInactive " + std::to_string(p.actorNumber));
  }
  void OnPlayerActive(const Player& p) override {
    events.push_back("PlayerActive " + std::to_string(p.actorNumber));
  }
  void OnJoinedLobby() override { events.push_back("JoinedLobby"); }
  void OnLeftLobby() override { events.push_back("LeftLobby"); }
  void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) override {
    roomUpdates.push_back(rooms);
    events.push_back("RoomListUpdate");
  }
  void OnStatisticsUpdate(const ServerStatistics& s) override { statistics.push_back(s); }
  void OnCreatedRoom() override { events.push_back("CreatedRoom"); }
  void OnCreateRoomFailed(uint16_t code, const std::string& message) override {
    failures.push_back({"Create", code, message});
    events.push_back("CreateRoomFailed");
  }
  void OnJoinedRoom() override { events.push_back("JoinedRoom"); }
  void OnJoinRoomFailed(uint16_t code, const std::string& message) override {
    failures.push_back({"Join", code, message});
    events.push_back("JoinRoomFailed");
  }
  void OnJoinRandomFailed(uint16_t code, const std::string& message) override {
    failures.push_back({"JoinRandom", code, message});
    events.push_back("JoinRandomFailed");
  }
  void OnLeftRoom() override { events.push_back("LeftRoom"); }
  void OnPlayerEnteredRoom(const Player& p) override {
    // The number is kept both ways: actor 2 entering appends 2 to entered and "PlayerEntered 2" to
    // events.
    entered.push_back(p.actorNumber);
    events.push_back("PlayerEntered " + std::to_string(p.actorNumber));
  }
  void OnPlayerLeftRoom(const Player& p) override {
    left.push_back(p.actorNumber);
    events.push_back("PlayerLeft " + std::to_string(p.actorNumber));
  }
  void OnRoomPropertiesUpdate(const Table& changed) override {
    roomChanges.push_back(changed);
    events.push_back("RoomProperties");
  }
  void OnPlayerPropertiesUpdate(const Player& p, const Table& changed) override {
    playerChanges.emplace_back(p.actorNumber, changed);
    events.push_back("PlayerProperties " + std::to_string(p.actorNumber));
  }
  void OnMasterClientSwitched(const Player& p) override {
    masters.push_back(p.actorNumber);
    events.push_back("MasterSwitched " + std::to_string(p.actorNumber));
  }
  void OnRoomSettingsChanged() override { events.push_back("RoomSettings"); }
  // The message parameter is unnamed and dropped; a test can check the operation, code and subject
  // of a refusal but not its wording.
  void OnOperationRefused(Operation op, uint16_t code, const std::string&, int32_t subject) override {
    refusals.push_back({op, code, subject});
    events.push_back(std::string("Refused ") + OperationName(op));
  }
  void OnRemoteCall(const RemoteCall& call) override {
    calls.push_back(call);
    events.push_back("Rpc " + call.method);
  }
  void OnInstantiate(const NetworkObject& o) override {
    instantiated.push_back(o);
    events.push_back("Instantiate " + std::to_string(o.viewId));
  }
  void OnDestroy(int32_t viewId) override {
    destroyed.push_back(viewId);
    events.push_back("Destroy " + std::to_string(viewId));
  }
  // Adds no text to events, so a test waiting for stream data has to watch streams itself.
  void OnStream(int32_t viewId, const Array& data) override { streams.emplace_back(viewId, data); }
  void OnLoadLevel(const std::string& level) override {
    levels.push_back(level);
    events.push_back("LoadLevel " + level);
  }
};

// A bare protocol peer for what a sound client never sends: forged, malformed and oversized messages.
class RawPeer {
 public:
  RawPeer(uint16_t port, const std::string& nickname, bool hello = true);
  // The message type picks its own channel through M::CHANNEL. If Encode fails, nothing is sent
  // and the caller is not told; bytes that Encode would not produce go straight to SendBytes.
  template <class M>
  void Send(const M& m) {
    std::vector<uint8_t> bytes;
    if (Encode(m, bytes)) SendBytes(bytes, M::CHANNEL);
  }
  void SendBytes(std::span<const uint8_t> bytes, Channel channel = Channel::Reliable);
  // Takes in whatever arrived; decoded messages are appended to messages.
  void Service();
  // The newest message of type M, or null if there is none. The pointer leads into messages, which
  // Service appends to and may reallocate, so use it before the next pump.
  template <class M>
  const M* Last() const {
    // Walks backwards so that the latest match wins: with A1, B1, A2 received, asking for A gives
    // A2.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
      // get_if needs a pointer, hence &*it, and yields null on another type where get by reference
      // would throw.
      if (auto* m = std::get_if<M>(&*it)) return m;
    }
    return nullptr;
  }
  // Counts over everything still in messages, so to detect a new arrival compare with a count
  // taken earlier.
  template <class M>
  int Count() const {
    int n = 0;
    for (const AnyMessage& m : messages) n += std::holds_alternative<M>(m) ? 1 : 0;
    return n;
  }
  bool ReceivedBytesContain(const std::string& text) const;

  Transport transport;
  PeerId peer = 0;
  bool connected = false;
  // Optional, so that a disconnect carrying 0 differs from no disconnect data at all.
  std::optional<uint32_t> disconnectData;
  std::vector<AnyMessage> messages;
  std::vector<uint8_t> allReceived;
  std::string nickname;
  bool helloOnConnect;
};

class Cluster {
 public:
  // Static because it serves as the constructor's default argument, where no object exists yet. A
  // test can also take the result, change a field and pass it in.
  static ServerConfig TestConfig();
  explicit Cluster(ServerConfig config = TestConfig());
  ~Cluster();

  // server() and port() both take the first entry, and front() on an empty vector is undefined, so
  // both vectors need an entry before either is called.
  Server& server() { return *servers_.front(); }
  uint16_t port() const { return ports_.front(); }
  // Another server in the same process (another region, or a game server of this master).
  Server& AddServer(ServerConfig config);
  // Index 0 is the same port as port(); an index past the end throws std::out_of_range.
  uint16_t PortOf(size_t index) const { return ports_.at(index); }

  static ClientSettings Settings(const std::string& nickname);
  Client& AddClient(const std::string& nickname, ClientSettings settings);
  Client& AddClient(const std::string& nickname) { return AddClient(nickname, Settings(nickname)); }
  Recorder& EventsOf(const Client& client);
  RawPeer& AddRawPeer(const std::string& nickname, bool hello = true);

  // Services every server, client and raw peer until until() holds or timeoutMs passes.
  bool Pump(const std::function<bool()>& until, int timeoutMs = 3000);
  // Takes no condition and returns nothing, which suits checking that something does not happen;
  // where an event is expected, Pump can return sooner.
  void PumpFor(int ms);
  void SetPaused(const Client& client, bool paused);

  // Connects a new client to the master and waits for it.
  Client& Connected(const std::string& nickname, ClientSettings settings);
  Client& Connected(const std::string& nickname) { return Connected(nickname, Settings(nickname)); }
  // A connected client that created (or joined) the room and is in it.
  Client& Creator(const std::string& nickname, const std::string& room, RoomOptions options = {});
  Client& Joiner(const std::string& nickname, const std::string& room, const std::string& password = {});

  // Declared before servers_ and so destroyed after them: a server's log callback that writes here
  // still has its target while the server shuts down.
  std::vector<std::string> logs;
  bool LogsContain(const std::string& text) const;
  int LogsCount(const std::string& text) const;

  // Run on every round of Pump, right after the servers (e.g. something that steps beside a server).
  std::vector<std::function<void()>> steps;

 private:
  struct ClientSlot {
    // Held by pointer so that the Client and Recorder stay at their addresses when clients_ grows;
    // stored by value, references given to tests would dangle after a reallocation.
    std::unique_ptr<Client> client;
    std::unique_ptr<Recorder> events;
    bool paused = false;
  };
  // Members are destroyed in reverse order, so whatever the destructor leaves goes raw peers
  // first, then clients, and servers last.
  std::vector<std::unique_ptr<Server>> servers_;
  // Parallel to servers_: an entry must be added to both in the same order, or server() and port()
  // stop matching.
  std::vector<uint16_t> ports_;
  std::vector<ClientSlot> clients_;
  std::vector<std::unique_ptr<RawPeer>> raw_;
};

}  // namespace roomnet::testing
