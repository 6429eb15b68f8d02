#pragma once
// NetworkService: the World's binding to the room service. One per World (NetworkService::Get); it
// pumps its client at the start of every frame, so every event, remote call, instantiation and stream
// update arrives on the main thread inside that frame, and it streams the views this client controls at
// the end of every frame.
//
// - Events go to the NetworkCallbacks components registered with it (see NetworkCallbacks.h).
// - Rooms, members and values are spoken of in the vocabulary of NetworkTypes.h; the service's client
//   stays inside the engine (tests and tools that drive it directly use ServiceClient.h).
// - Remote calls run a handler of the view's object by its declared name (see RpcRegistry.h) with the
//   arguments type-checked; the sender's actor number is readable during the call (CurrentCall).
//   Handlers named RpcServer... run only when the sender controls the view (its owner, or the master
//   client for room objects and scene views): a member cannot make the master act on another's object.
//   Calls that cannot be delivered are dropped with a logged error.
// - Instantiation by template name creates the object on every member (late joiners too); templates
//   come from the content, or from RegisterTemplate (objects built in code).
// - Levels: with automaticallySyncScene on, a level the room's master loads is loaded on every member;
//   room messages are held from the moment the load starts until the scene has been built.
// - Offline mode is the client's own: the same calls and events with a one-member room and no sockets.
// - A connection that drops inside a room is taken up again by the client (OnReconnecting, then
//   OnRejoinedRoom, or OnRejoinFailed and OnDisconnected): the room's objects stay meanwhile, this
//   client's own keep their owner, and room objects and scene views have no known controller until
//   the rejoin says who leads the room.
//
// Connection settings (user id, nickname, protocol, timeouts) apply to the next connection; the client
// is rebuilt for it when they changed, keeping custom types, the send rate and the remembered region.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/network/NetworkCallbacks.h"
#include "engine/network/NetworkEvents.h"
#include "engine/network/NetworkTypes.h"
#include "engine/network/NetworkView.h"
#include "engine/network/RpcRegistry.h"
#include "roomnet/client/ClientListener.h"

namespace roomnet {
class Client;
}

namespace engine {

using NetworkClientSettings = roomnet::ClientSettings;

struct NetworkSettings {
  // The client's settings for the next connection (application id, protocol, user id, nickname,
  // timeouts, send rate); its progress lines go to the log at debug level by default.
  NetworkClientSettings client;
  // The name server that lists the cloud regions.
  std::string nameServerHost = "127.0.0.1";
  uint16_t nameServerPort = 5055;
};

// What a handler can learn about the call it is running for.
struct RpcCallInfo {
  int32_t senderActor = 0;
  int32_t viewId = 0;
  const std::string* method = nullptr;
};

class NetworkService final : public WorldSystem, private roomnet::ClientListener {
 public:
  // The World's service, bound to it on first use.
  static NetworkService& Get(World& world);

  NetworkService();
  ~NetworkService() override;

  int Order() const override { return -100; }
  void BeginFrame(World& world) override;
  void EndFrame(World& world) override;

  World& world() const { return *world_; }

  // --- Connection ---
  NetworkSettings& settings() { return settings_; }
  void SetUserId(const std::string& userId) { settings_.client.userId = userId; }
  void SetNickname(const std::string& nickname);
  void SetProtocolVersion(uint16_t version) { settings_.client.protocolVersion = version; }
  bool ConnectToMaster(const std::string& host, uint16_t port);
  bool ConnectToNameServer();
  bool ConnectToBestRegion();
  bool ConnectToRegion(const std::string& regionCode);
  void Disconnect();
  // Switching on needs a disconnected client; switching off ends offline play (OnDisconnected).
  bool SetOfflineMode(bool on);
  bool OfflineMode() const;
  void SetSendRate(int32_t perSecond);
  int32_t SendRate() const { return settings_.client.sendRate; }
  // Loads the room's level on this member when the master loads one.
  bool automaticallySyncScene = true;
  // The remembered best region: used without pinging again until forgotten.
  const std::string& BestRegion() const;
  void ForgetBestRegion();
  // The region of the master this client is connected to (empty when not connected).
  const std::string& CurrentRegion() const;
  const std::vector<NetworkRegion>& Regions() const;

  // --- State ---
  NetworkClientState State() const;
  bool IsConnected() const { return State() != NetworkClientState::Disconnected; }
  // Connected to a master or in a room (also offline).
  bool IsConnectedAndReady() const;
  bool InLobby() const;
  bool InRoom() const;
  // The connection dropped inside a room and the client is taking its slot back; InRoom() is false
  // meanwhile, CurrentRoom() still reads the room as it was.
  bool IsReconnecting() const { return State() == NetworkClientState::Reconnecting; }
  const std::string& UserId() const;
  const std::string& Nickname() const;
  // The room this client is in, or nullptr.
  const NetworkRoom* CurrentRoom() const;
  const NetworkPlayer* LocalPlayer() const;
  int32_t LocalActorNumber() const;
  bool IsMasterClient() const;
  const NetworkPlayer* MasterClient() const;
  const NetworkPlayer* FindPlayer(int32_t actor) const;
  // The lobby's joinable rooms: open, visible, not removed.
  const std::map<std::string, NetworkRoomInfo>& RoomList() const;
  int32_t RoundTripMs() const;  // -1 before the first answer
  const NetworkStatistics& Statistics() const;
  NetworkTraffic Traffic() const;

  // --- Lobby and rooms (false when the call cannot be made now; answers arrive as events) ---
  bool JoinLobby();
  bool LeaveLobby();
  // An empty name lets the server pick a unique one.
  bool CreateRoom(const std::string& name, const NetworkRoomOptions& options,
                  const NetTable& playerProperties = {});
  bool JoinRoom(const std::string& name, const std::string& password = {},
                const NetTable& playerProperties = {});
  // A room whose lobby-visible properties hold every expected pair (and of that capacity, when not 0).
  bool JoinRandomRoom(const NetTable& expected = {}, int32_t maxPlayers = 0,
                      const NetTable& playerProperties = {});
  bool LeaveRoom();

  // --- In a room (the server decides; refusals arrive as OnOperationRefused) ---
  // Changed pairs; a null value removes the key. Applied when the server's broadcast comes back.
  bool SetRoomProperties(const NetTable& changes);
  bool SetPlayerProperties(int32_t actor, const NetTable& changes);
  bool SetLocalPlayerProperties(const NetTable& changes);
  bool SetRoomOpen(bool open);
  bool SetRoomVisible(bool visible);
  bool SetMaxPlayers(int32_t maxPlayers);
  bool SetRoomPassword(const std::string& password);
  bool SetLobbyKeys(const std::vector<std::string>& keys);
  bool SetMasterClient(int32_t actor);
  // Sends what is queued now, e.g. before the application is paused.
  void SendOutgoingCommands();

  // Custom value types by code (0 to 99); register the same ones on every client before connecting.
  // Registering a type again with its code answers true and changes nothing.
  template <typename T>
  bool RegisterCustomType(int8_t code, NetTypes::EncodeFn<T> encode, NetTypes::DecodeFn<T> decode) {
    auto known = customCodes_.find(std::type_index(typeid(T)));
    if (known != customCodes_.end()) return known->second == code;
    auto apply = [code, encode, decode](NetTypes& r) { return r.Register<T>(code, encode, decode); };
    if (!apply(ClientTypes())) return false;
    customCodes_.emplace(std::type_index(typeid(T)), code);
    customTypes_.push_back(std::move(apply));
    return true;
  }
  const NetTypes& CustomTypes() const;

  // --- Views ---
  NetworkView* FindView(int32_t viewId) const;
  std::vector<int32_t> ViewIds() const;

  // --- Instantiation ---
  // A template built in code, found before the content's templates of the same name.
  void RegisterTemplate(const std::string& name, std::function<GameObject*(World&)> build);
  bool HasTemplate(std::string_view name) const;
  // Creates the template here and on every member of the room, owned by this client (or by the
  // room, for the master client only). nullptr, with the reason logged, when not in a room, the
  // template is unknown or the service refuses.
  GameObject* Instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation,
                          const NetArray& data = {});
  GameObject* InstantiateRoomObject(const std::string& templateName, const Vec3& position,
                                    const Quat& rotation, const NetArray& data = {});
  // Destroys an instantiated object this client controls here and on every member; false (logged)
  // for an object it does not control.
  bool Destroy(GameObject* object);

  // --- Remote calls ---
  // Runs `handler` with the arguments on the view's object for the target. False, with the reason
  // logged, when the handler is not registered, an argument cannot be encoded or the client refuses.
  template <typename C, typename... P, typename... A>
  bool SendRpc(const NetworkView& view, void (C::*handler)(P...), RpcTarget target, int32_t targetActor,
               A&&... args) {
    static_assert(sizeof...(P) == sizeof...(A), "a remote call passes exactly the handler's parameters");
    const RpcHandler* entry = RpcRegistry::FindMethod(handler);
    if (!entry) {
      Log::Error(
          "[NetworkService] remote call on view {}: the handler is not registered (ARENA_REGISTER_RPC)",
          view.ViewId());
      return false;
    }
    NetArray list;
    list.reserve(sizeof...(P));
    bool ok = true;
    (AppendArgument<P>(list, std::forward<A>(args), ok), ...);
    if (!ok) {
      Log::Error("[NetworkService] remote call {} on view {}: an argument of a custom type is not registered",
                 entry->name(), view.ViewId());
      return false;
    }
    return SendRpc(view.ViewId(), entry->name(), target, list, targetActor);
  }
  // The same by name with ready values (what a handler-less peer sends).
  bool SendRpc(int32_t viewId, const std::string& method, RpcTarget target, const NetArray& args,
               int32_t targetActor = 0);
  // The call being dispatched now, or nullptr outside a handler.
  const RpcCallInfo* CurrentCall() const { return currentCall_; }
  // The member that sent the call being dispatched, or nullptr.
  const NetworkPlayer* CurrentSender() const;

  // --- Levels ---
  // The master client loads a level for the whole room.
  bool LoadLevel(const std::string& sceneName);
  // 0 from the moment a network level load starts until its scene has been built, 1 otherwise.
  float LevelLoadingProgress() const { return levelLoading_ ? 0.f : 1.f; }
  bool IsMessageQueueRunning() const;
  void SetMessageQueueRunning(bool running);

  // --- Callbacks ---
  // NetworkCallbacks register themselves when enabled; these are for them and for tests.
  void AddCallbacks(NetworkCallbacks& callbacks);
  void RemoveCallbacks(NetworkCallbacks& callbacks);
  size_t CallbacksCount() const { return callbacks_.size(); }

 private:
  friend class NetworkView;
  friend roomnet::Client& ServiceClient(NetworkService& service);

  void Bind(World& world);
  void PrepareClient();
  void RegisterView(NetworkView& view);
  void UnregisterView(NetworkView& view);
  GameObject* BuildTemplate(const std::string& name, const Vec3& position, const Quat& rotation);
  GameObject* Spawn(const roomnet::NetworkObject& object);
  GameObject* InstantiateObject(const std::string& templateName, const Vec3& position, const Quat& rotation,
                                const NetArray& data, bool roomObject);
  void DestroyInstantiatedObjects();
  void DispatchCall(const roomnet::RemoteCall& call);
  void OnSceneLoaded(const std::string& scene);
  NetTypes& ClientTypes();
  // Service-side work around an event's delivery (objects destroyed first, level bookkeeping).
  void BeforeEvent(NetworkEvent event);
  void AfterEvent(NetworkEvent event);
  template <typename... A>
  void NoteEvent(NetworkEvent, const A&...) {}
  void NoteEvent(NetworkEvent event, NetworkOperation operation, uint16_t code, const std::string& message,
                 int32_t subject);
  void NoteEvent(NetworkEvent event, DisconnectCause cause);
  void NoteEvent(NetworkEvent event, uint16_t code, const std::string& message);
  void NoteEvent(NetworkEvent event);
  template <typename F>
  void Deliver(NetworkEvent event, F&& f);

  template <typename P, typename A>
  void AppendArgument(NetArray& list, A&& arg, bool& ok) {
    std::optional<NetValue> v =
        ToNetValue<std::decay_t<P>>(std::decay_t<P>(std::forward<A>(arg)), CustomTypes());
    if (!v) {
      ok = false;
      return;
    }
    list.push_back(std::move(*v));
  }

  // ClientListener: every event of the list is forwarded to the registered callbacks.
#define ARENA_NETWORK_FORWARD(handler, parameters, arguments) void handler parameters override;
  ARENA_NETWORK_EVENTS(ARENA_NETWORK_FORWARD)
#undef ARENA_NETWORK_FORWARD
  void OnRemoteCall(const roomnet::RemoteCall& call) override;
  void OnInstantiate(const roomnet::NetworkObject& object) override;
  void OnDestroy(int32_t viewId) override;
  void OnStream(int32_t viewId, const roomnet::Array& data) override;
  void OnLoadLevel(const std::string& level) override;

  World* world_ = nullptr;
  NetworkSettings settings_;
  NetworkClientSettings activeSettings_;
  std::unique_ptr<roomnet::Client> client_;
  // Clients replaced while they were raising an event; freed at the next frame.
  std::vector<std::unique_ptr<roomnet::Client>> retired_;
  std::vector<Ref<NetworkCallbacks>> callbacks_;
  bool servicing_ = false;
  std::map<std::type_index, int8_t> customCodes_;
  std::vector<std::function<bool(NetTypes&)>> customTypes_;
  std::map<int32_t, Ref<NetworkView>> views_;
  std::map<std::string, std::function<GameObject*(World&)>, std::less<>> codeTemplates_;
  const RpcCallInfo* currentCall_ = nullptr;
  bool levelLoading_ = false;
  // The client holds its queue after raising OnLoadLevel; a release decided inside it waits for that.
  bool releaseAfterService_ = false;
  // A level loaded from OnCreatedRoom/OnJoinedRoom is announced twice by the client (once as the
  // room's level when the join completes, once for the load itself); the second is not a new load.
  bool inRoomReadyCallbacks_ = false;
  std::string repeatedLevel_;
  int repeatedLevelSeen_ = 0;
  double nextStreamTime_ = 0;
  std::string loadingLevel_;
  Subscription sceneLoadedSubscription_;
};

}  // namespace engine
