/*
 * Connects one roomnet client to a World. BeginFrame services the client, whose listener calls
 * come back into this class and become handler calls on the registered callbacks, remote calls on
 * components, spawned or destroyed objects and stream reads; EndFrame gathers the streams of the
 * views this client controls and sends them. The table views_ links view ids on the wire to
 * objects in the scene. Loading a level holds incoming messages until OnSceneLoaded, or the end of
 * a service pass, lets them run again.
 */
#include "engine/network/NetworkService.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/network/ServiceClient.h"
#include "roomnet/client/Client.h"

namespace engine {

namespace {

roomnet::Vec3 ToWire(const Vec3& v) {
  return {v.x, v.y, v.z};
}
roomnet::Quat ToWire(const Quat& q) {
  return {q.x, q.y, q.z, q.w};
}
Vec3 FromWire(const roomnet::Vec3& v) {
  return {v.x, v.y, v.z};
}
Quat FromWire(const roomnet::Quat& q) {
  // The engine's constructor takes w first while the wire type starts with x, so the order changes
  // here; passing the members straight through would give another rotation.
  return Quat(q.w, q.x, q.y, q.z);
}

// Settings that only a new client can take; the nickname and the send rate change on a live one.
bool SameConnectionSettings(const roomnet::ClientSettings& a, const roomnet::ClientSettings& b) {
  // PrepareClient keeps the old client when this answers true, so a new connection setting that is
  // not compared here would not take effect by itself.
  return a.appId == b.appId && a.protocolVersion == b.protocolVersion && a.userId == b.userId &&
         a.connectTimeoutMs == b.connectTimeoutMs && a.timeoutMs == b.timeoutMs &&
         a.pingIntervalMs == b.pingIntervalMs && a.unansweredLinkMs == b.unansweredLinkMs &&
         a.regionPingTimeoutMs == b.regionPingTimeoutMs && a.regionPingCount == b.regionPingCount &&
         a.holdMessagesWhileLoading == b.holdMessagesWhileLoading && a.faults.dropRate == b.faults.dropRate &&
         a.faults.delayMs == b.faults.delayMs && a.faults.jitterMs == b.faults.jitterMs &&
         a.faults.seed == b.faults.seed && a.reconnect.enabled == b.reconnect.enabled &&
         a.reconnect.firstDelayMs == b.reconnect.firstDelayMs &&
         a.reconnect.maxDelayMs == b.reconnect.maxDelayMs &&
         a.reconnect.maxAttempts == b.reconnect.maxAttempts;
}

bool IsServerHandler(const std::string& method) {
  // Searching backwards from position 0 can only match at the start: "RpcServerFire" passes,
  // "DoRpcServer" does not.
  return method.rfind("RpcServer", 0) == 0;
}

// Keeps CurrentCall() set for exactly the duration of one dispatch.
class CallScope {
 public:
  // The earlier value is kept and put back, so a dispatch nested in another gives the outer call
  // its info again, also when the scope is left by an exception.
  CallScope(const RpcCallInfo*& slot, const RpcCallInfo* info) : slot_(slot), previous_(slot) {
    slot_ = info;
  }
  ~CallScope() { slot_ = previous_; }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  const RpcCallInfo*& slot_;
  const RpcCallInfo* previous_;
};

}  // namespace

NetworkService& NetworkService::Get(World& world) {
  NetworkService& service = world.Service<NetworkService>();
  // Binding on first use lets components reach the service before its first BeginFrame.
  if (!service.world_) service.Bind(world);
  return service;
}

NetworkService::NetworkService() {
  // The client library's progress lines (link up, welcomed, silences, reconnect attempts) go to the
  // log at debug level unless the game sets a sink of its own.
  settings_.client.debugLog = [](const std::string& line) { Log::Debug("[NetworkService] {}", line); };
  // Remembers what this client was built with, so PrepareClient can notice later edits of
  // settings_.
  activeSettings_ = settings_.client;
  client_ = std::make_unique<roomnet::Client>(settings_.client);
  client_->AddListener(this);
}

NetworkService::~NetworkService() {
  // The listener leaves before the members are destroyed, so the client's teardown cannot call
  // into a half-destroyed service. Retired clients lost theirs in PrepareClient.
  if (client_) client_->RemoveListener(this);
}

void NetworkService::Bind(World& world) {
  world_ = &world;
  sceneLoadedSubscription_ =
      world.sceneLoaded.Subscribe([this](const std::string& scene) { OnSceneLoaded(scene); });
}

void NetworkService::BeginFrame(World& world) {
  if (!world_) Bind(world);
  // No event is being raised at this point, so clients replaced inside a handler during the last
  // pass can be destroyed.
  retired_.clear();
  servicing_ = true;
  try {
    client_->Service();
  } catch (const std::exception& e) {
    Log::Error("[NetworkService] {}", e.what());
  }
  servicing_ = false;
  // OnLoadLevel sets the flag from inside Service(), when the room's level needs no loading here;
  // the queue is started again only once that pass has returned. The exchange makes it happen once
  // per request.
  if (std::exchange(releaseAfterService_, false)) client_->SetMessageQueueRunning(true);
}

void NetworkService::EndFrame(World& world) {
  if (!client_->InRoom() || client_->OfflineMode()) return;
  // The client sends the newest update per view at the send rate; anything built more often is waste.
  const double now = world.time().unscaledTime();
  if (now < nextStreamTime_) return;
  // At a send rate of 10 the next streams are due 0.1 s from now, so at 60 frames a second about
  // every sixth frame writes. The floor of 1 keeps the division defined.
  nextStreamTime_ = now + 1.0 / std::max(1, settings_.client.sendRate);
  bool wrote = false;
  for (auto& [viewId, ref] : views_) {
    NetworkView* view = ref.Get();
    if (!view || !view->IsMine() || view->gameObject().destroying()) continue;
    NetArray data;
    for (NetworkObserved* observed : view->gameObject().GetComponents<NetworkObserved>()) {
      // Each observed component gets a section, even an empty one, because OnStream pairs sections
      // with components by position alone.
      NetArray section;
      observed->OnWriteStream(section);
      data.emplace_back(std::move(section));
    }
    // The send stands left of the ||, so an earlier success never short-circuits it away for later
    // views.
    if (!data.empty()) wrote = client_->SendStream(viewId, data) || wrote;
  }
  // The updates leave at the end of the frame that wrote them: left for the next frame's service,
  // they waited a frame and then the client's own send-rate tick, which runs on a clock of its own
  // and so held them up to one more send period (tens of milliseconds on every stream).
  if (wrote) client_->SendOutgoingCommands();
}

// ------------------------------------------------------------------------------------ connection

void NetworkService::PrepareClient() {
  // Runs before each connect and before going offline, and builds a new client when settings
  // changed that a live one cannot take. A client that is connected or offline is left alone, so
  // such edits wait for the next call made while disconnected.
  if (client_->State() != roomnet::ClientState::Disconnected || client_->OfflineMode()) return;
  if (SameConnectionSettings(activeSettings_, settings_.client)) return;
  auto fresh = std::make_unique<roomnet::Client>(settings_.client);
  // A new client knows none of the game's custom types; the stored registrations are replayed on
  // it, and the best region is carried over.
  for (auto& apply : customTypes_) apply(fresh->CustomTypes());
  fresh->SetBestRegion(client_->BestRegion());
  fresh->SetSendRate(settings_.client.sendRate);
  fresh->SetNickname(settings_.client.nickname);
  fresh->AddListener(this);
  client_->RemoveListener(this);
  // A client must not be destroyed while it raises an event.
  if (servicing_) retired_.push_back(std::move(client_));
  // Outside an event client_ still owns the old client, and this assignment destroys it. During
  // one, the old client has moved to retired_ and lives until the next BeginFrame.
  client_ = std::move(fresh);
  activeSettings_ = settings_.client;
}

void NetworkService::SetNickname(const std::string& nickname) {
  // Kept in the settings as well, so a client built later by PrepareClient starts with the same
  // name.
  settings_.client.nickname = nickname;
  client_->SetNickname(nickname);
}

bool NetworkService::ConnectToMaster(const std::string& host, uint16_t port) {
  PrepareClient();
  return client_->ConnectToMaster(host, port);
}

bool NetworkService::ConnectToNameServer() {
  PrepareClient();
  return client_->ConnectToNameServer(settings_.nameServerHost, settings_.nameServerPort);
}

bool NetworkService::ConnectToBestRegion() {
  PrepareClient();
  return client_->ConnectToBestRegion(settings_.nameServerHost, settings_.nameServerPort);
}

bool NetworkService::ConnectToRegion(const std::string& regionCode) {
  PrepareClient();
  return client_->ConnectToRegion(settings_.nameServerHost, settings_.nameServerPort, regionCode);
}

void NetworkService::Disconnect() {
  client_->Disconnect();
}

bool NetworkService::SetOfflineMode(bool on) {
  if (on == client_->OfflineMode()) return true;
  if (on && client_->State() != roomnet::ClientState::Disconnected) {
    Log::Error("[NetworkService] offline mode needs a disconnected client (state {})",
               roomnet::StateName(client_->State()));
    return false;
  }
  // This has to come before the switch, since PrepareClient does not replace a client that is
  // already offline.
  if (on) PrepareClient();
  return client_->SetOfflineMode(on);
}

void NetworkService::SetSendRate(int32_t perSecond) {
  // The clamped value is stored too, so the interval in EndFrame and the client's own rate agree:
  // 0 or a negative rate becomes 1 per second.
  settings_.client.sendRate = std::max(1, perSecond);
  client_->SetSendRate(settings_.client.sendRate);
}

bool NetworkService::OfflineMode() const {
  return client_->OfflineMode();
}
const std::string& NetworkService::BestRegion() const {
  return client_->BestRegion();
}
void NetworkService::ForgetBestRegion() {
  client_->ForgetBestRegion();
}
const std::string& NetworkService::CurrentRegion() const {
  return client_->CurrentRegion();
}
const std::vector<NetworkRegion>& NetworkService::Regions() const {
  return client_->Regions();
}
NetTypes& NetworkService::ClientTypes() {
  return client_->CustomTypes();
}
const NetTypes& NetworkService::CustomTypes() const {
  return client_->CustomTypes();
}

// ----------------------------------------------------------------------------------------- state

NetworkClientState NetworkService::State() const {
  // The getters in this group ask the current client on each call. PrepareClient may replace that
  // client, so fetch references and pointers again after a connect instead of keeping them.
  return client_->State();
}
bool NetworkService::IsConnectedAndReady() const {
  return client_->IsConnectedAndReady();
}
bool NetworkService::InLobby() const {
  return client_->InLobby();
}
bool NetworkService::InRoom() const {
  return client_->InRoom();
}
const std::string& NetworkService::UserId() const {
  return client_->UserId();
}
const std::string& NetworkService::Nickname() const {
  return client_->Nickname();
}
const NetworkRoom* NetworkService::CurrentRoom() const {
  return client_->CurrentRoom();
}
const NetworkPlayer* NetworkService::LocalPlayer() const {
  return client_->LocalPlayer();
}
int32_t NetworkService::LocalActorNumber() const {
  return client_->LocalActorNumber();
}
bool NetworkService::IsMasterClient() const {
  return client_->IsMasterClient();
}
const NetworkPlayer* NetworkService::MasterClient() const {
  return client_->MasterClient();
}
const NetworkPlayer* NetworkService::FindPlayer(int32_t actor) const {
  return client_->FindPlayer(actor);
}
const std::map<std::string, NetworkRoomInfo>& NetworkService::RoomList() const {
  return client_->RoomList();
}
int32_t NetworkService::RoundTripMs() const {
  return client_->RoundTripMs();
}
const NetworkStatistics& NetworkService::Statistics() const {
  return client_->Statistics();
}
NetworkTraffic NetworkService::Traffic() const {
  return client_->Traffic();
}

// ------------------------------------------------------------------------------------------ rooms

bool NetworkService::JoinLobby() {
  // The room operations pass straight to the client and return its immediate answer; the outcome
  // arrives later as an event such as OnJoinedRoom or OnJoinRoomFailed.
  return client_->JoinLobby();
}
bool NetworkService::LeaveLobby() {
  return client_->LeaveLobby();
}
bool NetworkService::CreateRoom(const std::string& name, const NetworkRoomOptions& options,
                                const NetTable& playerProperties) {
  return client_->CreateRoom(name, options, playerProperties);
}
bool NetworkService::JoinRoom(const std::string& name, const std::string& password,
                              const NetTable& playerProperties) {
  return client_->JoinRoom(name, password, playerProperties);
}
bool NetworkService::JoinRandomRoom(const NetTable& expected, int32_t maxPlayers,
                                    const NetTable& playerProperties) {
  return client_->JoinRandomRoom(expected, maxPlayers, playerProperties);
}
bool NetworkService::LeaveRoom() {
  return client_->LeaveRoom();
}
bool NetworkService::SetRoomProperties(const NetTable& changes) {
  return client_->SetRoomProperties(changes);
}
bool NetworkService::SetPlayerProperties(int32_t actor, const NetTable& changes) {
  return client_->SetPlayerProperties(actor, changes);
}
bool NetworkService::SetLocalPlayerProperties(const NetTable& changes) {
  return client_->SetLocalPlayerProperties(changes);
}
bool NetworkService::SetRoomOpen(bool open) {
  return client_->SetRoomOpen(open);
}
bool NetworkService::SetRoomVisible(bool visible) {
  return client_->SetRoomVisible(visible);
}
bool NetworkService::SetMaxPlayers(int32_t maxPlayers) {
  return client_->SetMaxPlayers(maxPlayers);
}
bool NetworkService::SetRoomPassword(const std::string& password) {
  return client_->SetRoomPassword(password);
}
bool NetworkService::SetLobbyKeys(const std::vector<std::string>& keys) {
  return client_->SetLobbyKeys(keys);
}
bool NetworkService::SetMasterClient(int32_t actor) {
  return client_->SetMasterClient(actor);
}
void NetworkService::SendOutgoingCommands() {
  client_->SendOutgoingCommands();
}
bool NetworkService::IsMessageQueueRunning() const {
  return client_->IsMessageQueueRunning();
}
void NetworkService::SetMessageQueueRunning(bool running) {
  client_->SetMessageQueueRunning(running);
}

roomnet::Client& ServiceClient(NetworkService& service) {
  return *service.client_;
}

// ----------------------------------------------------------------------------------------- views

NetworkView* NetworkService::FindView(int32_t viewId) const {
  auto it = views_.find(viewId);
  // Null covers both an unknown id and an entry whose view is already gone.
  return it == views_.end() ? nullptr : it->second.Get();
}

std::vector<int32_t> NetworkService::ViewIds() const {
  std::vector<int32_t> ids;
  for (const auto& [id, ref] : views_) {
    if (ref) ids.push_back(id);
  }
  return ids;
}

void NetworkService::RegisterView(NetworkView& view) {
  const int32_t id = view.viewId;
  // Id 0 stands for a view without an identity, which is never entered in the table.
  if (id == 0) return;
  auto it = views_.find(id);
  // The first live holder keeps a contested id. The refused view's registeredId_ is not set to it,
  // so its later UnregisterView cannot remove the holder's entry. An entry whose view is gone is
  // simply overwritten.
  if (it != views_.end() && it->second && it->second.Get() != &view) {
    Log::Error("[NetworkView] view id {} of \"{}\" is already used by \"{}\"", id, view.gameObject().name(),
               it->second->gameObject().name());
    return;
  }
  views_[id] = Ref<NetworkView>(&view);
  // Remembered apart from viewId, which can change afterwards; unregistering must look up the id
  // the entry was made under.
  view.registeredId_ = id;
}

void NetworkService::UnregisterView(NetworkView& view) {
  if (view.registeredId_ == 0) return;
  auto it = views_.find(view.registeredId_);
  // Only a dead entry or the view's own is erased, so a late call leaves alone another view that
  // has taken over the id.
  if (it != views_.end() && (!it->second || it->second.Get() == &view)) views_.erase(it);
  view.registeredId_ = 0;
}

// --------------------------------------------------------------------------------- instantiation

void NetworkService::RegisterTemplate(const std::string& name, std::function<GameObject*(World&)> build) {
  codeTemplates_[name] = std::move(build);
}

bool NetworkService::HasTemplate(std::string_view name) const {
  // Templates registered in code come before content templates of the same name, here and in
  // BuildTemplate; the two must keep the same order.
  if (codeTemplates_.count(name)) return true;
  const Content* content = world_ ? world_->FindService<Content>() : nullptr;
  return content && content->HasTemplate(name);
}

GameObject* NetworkService::BuildTemplate(const std::string& name, const Vec3& position,
                                          const Quat& rotation) {
  auto it = codeTemplates_.find(name);
  if (it == codeTemplates_.end()) return world_->InstantiateTemplate(name, position, rotation);
  GameObject* object = it->second(*world_);
  // A builder receives only the World, so the pose is applied after it returns, and a builder may
  // return null.
  if (object) object->transform().SetPositionAndRotation(position, rotation);
  return object;
}

GameObject* NetworkService::Spawn(const roomnet::NetworkObject& o) {
  // The view gets its identity before any Awake of the new object runs, so Awake can ask IsMine.
  World::ConstructionScope scope(*world_);
  GameObject* object = BuildTemplate(o.templateName, FromWire(o.position), FromWire(o.rotation));
  if (!object) return nullptr;
  NetworkView* view = object->GetComponent<NetworkView>();
  if (!view) view = object->AddComponent<NetworkView>();
  // The template's own view may already be registered under another id; it has to leave before
  // viewId is overwritten.
  view->Unregister();
  view->viewId = o.viewId;
  view->ownerActor_ = o.ownerActor;
  view->instantiated_ = true;
  view->templateName_ = o.templateName;
  view->data_ = o.data;
  return object;
}

GameObject* NetworkService::InstantiateObject(const std::string& templateName, const Vec3& position,
                                              const Quat& rotation, const NetArray& data, bool roomObject) {
  if (!world_) return nullptr;
  if (!client_->InRoom()) {
    Log::Error("[NetworkService] cannot instantiate \"{}\": not in a room", templateName);
    return nullptr;
  }
  // Checked before the client is asked for a view id, so the room is not told of an object that
  // this side already knows it cannot build.
  if (!HasTemplate(templateName)) {
    Log::Error("[NetworkService] cannot instantiate \"{}\": no template of that name", templateName);
    return nullptr;
  }
  if (roomObject && !client_->IsMasterClient()) {
    Log::Error("[NetworkService] cannot instantiate room object \"{}\": only the master client may",
               templateName);
    return nullptr;
  }
  std::optional<int32_t> viewId =
      client_->Instantiate(templateName, ToWire(position), ToWire(rotation), data, roomObject);
  if (!viewId) {
    Log::Error(
        "[NetworkService] cannot instantiate \"{}\": the service refused (no free view id, or too large)",
        templateName);
    return nullptr;
  }
  // The creator fills in the same description that OnInstantiate receives, so local and remote
  // copies are both built by Spawn. Owner 0 marks a room object.
  roomnet::NetworkObject o;
  o.viewId = *viewId;
  o.ownerActor = roomObject ? 0 : client_->LocalActorNumber();
  o.templateName = templateName;
  o.position = ToWire(position);
  o.rotation = ToWire(rotation);
  o.data = data;
  GameObject* object = Spawn(o);
  // The room has been told about the object by now, so a failed local build has to withdraw it.
  if (!object) client_->Destroy(*viewId);
  return object;
}

GameObject* NetworkService::Instantiate(const std::string& templateName, const Vec3& position,
                                        const Quat& rotation, const NetArray& data) {
  return InstantiateObject(templateName, position, rotation, data, false);
}

GameObject* NetworkService::InstantiateRoomObject(const std::string& templateName, const Vec3& position,
                                                  const Quat& rotation, const NetArray& data) {
  return InstantiateObject(templateName, position, rotation, data, true);
}

bool NetworkService::Destroy(GameObject* object) {
  if (!object || !world_) return false;
  NetworkView* view = object->GetComponent<NetworkView>();
  if (!view || !view->IsInstantiated()) {
    Log::Error("[NetworkService] cannot destroy \"{}\" over the network: it was not instantiated over it",
               object->name());
    return false;
  }
  // Outside a room there is nobody to tell and no controller to ask, so the object is only
  // destroyed locally.
  if (client_->InRoom()) {
    if (!view->IsMine()) {
      Log::Error("[NetworkService] cannot destroy view {}: actor {} controls it", view->ViewId(),
                 view->ControllerActor());
      return false;
    }
    client_->Destroy(view->ViewId());
  }
  // Taken out of the table at once, so messages for this id no longer find the object while its
  // destruction is carried out.
  UnregisterView(*view);
  world_->Destroy(object);
  return true;
}

void NetworkService::DestroyInstantiatedObjects() {
  // Collected first, because UnregisterView erases from views_ and would invalidate the loop over
  // it. The references are resolved again below, since destroying one object may take another with
  // it. Views that were not instantiated over the network stay.
  std::vector<Ref<NetworkView>> doomed;
  for (auto& [id, ref] : views_) {
    if (ref && ref->IsInstantiated()) doomed.push_back(ref);
  }
  for (auto& ref : doomed) {
    if (NetworkView* view = ref.Get()) {
      UnregisterView(*view);
      world_->Destroy(&view->gameObject());
    }
  }
}

// ---------------------------------------------------------------------------------- remote calls

bool NetworkService::SendRpc(int32_t viewId, const std::string& method, RpcTarget target,
                             const NetArray& args, int32_t targetActor) {
  if (!client_->SendRpc(viewId, method, target, args, targetActor)) {
    // While the connection is being taken up again nothing can leave; that is expected, not a fault.
    if (IsReconnecting()) {
      Log::Debug("[NetworkService] remote call {} on view {} dropped while reconnecting", method, viewId);
      return false;
    }
    Log::Error("[NetworkService] remote call {} on view {} not sent (not in a room, or too large)", method,
               viewId);
    return false;
  }
  return true;
}

const NetworkPlayer* NetworkService::CurrentSender() const {
  // Null outside a remote call, as CallScope sets currentCall_ only while DispatchCall runs its
  // handlers.
  return currentCall_ ? client_->FindPlayer(currentCall_->senderActor) : nullptr;
}

void NetworkService::DispatchCall(const roomnet::RemoteCall& call) {
  NetworkView* view = FindView(call.viewId);
  if (!view || view->gameObject().destroying()) {
    Log::Error("[NetworkService] remote call {} from actor {} dropped: no view {}", call.method,
               call.senderActor, call.viewId);
    return;
  }
  const std::vector<const RpcHandler*>* handlers = RpcRegistry::Find(call.method);
  if (!handlers) {
    Log::Error("[NetworkService] remote call {} from actor {} on view {} dropped: no handler of that name",
               call.method, call.senderActor, call.viewId);
    return;
  }
  // Methods with the RpcServer prefix are accepted only from the actor controlling the view: if
  // actor 3 controls it, RpcServerFire sent by actor 2 is ignored with a warning.
  if (IsServerHandler(call.method) && view->ControllerActor() != call.senderActor) {
    Log::Warning(
        "[NetworkService] remote call {} from actor {} on view {} ignored: actor {} controls that view",
        call.method, call.senderActor, call.viewId, view->ControllerActor());
    return;
  }
  RpcCallInfo info{call.senderActor, call.viewId, &call.method};
  CallScope scope(currentCall_, &info);
  // Handlers may destroy components of this very object, so the loop walks a copy of references
  // and skips those that have become null.
  std::vector<Ref<Component>> components;
  for (const auto& c : view->gameObject().components()) components.emplace_back(c.get());
  bool handled = false;
  for (auto& ref : components) {
    Component* c = ref.Get();
    if (!c) continue;
    const RpcHandler* chosen = nullptr;
    // A handler for exactly the component's type wins over one that merely accepts it; without an
    // exact match the first accepting one is used. For a Derived component and handlers listed as
    // Base, Derived, Base is noted first and then replaced by Derived.
    for (const RpcHandler* h : *handlers) {
      if (h->IsExactType(*c)) {
        chosen = h;
        break;
      }
      if (!chosen && h->Accepts(*c)) chosen = h;
    }
    if (!chosen) continue;
    // Set before the call, so a handler that rejects its arguments or throws is not reported as
    // missing as well. Further components with a handler still get the call.
    handled = true;
    std::string error;
    try {
      if (!chosen->Invoke(*c, call.args, CustomTypes(), error)) {
        Log::Error("[NetworkService] remote call {} from actor {} on view {} dropped: {}", call.method,
                   call.senderActor, call.viewId, error);
      }
    } catch (const std::exception& e) {
      Log::Error("[NetworkService] remote call {} on view {} failed: {}", call.method, call.viewId, e.what());
    }
  }
  if (!handled) {
    Log::Error(
        "[NetworkService] remote call {} from actor {} dropped: \"{}\" (view {}) has no component with it",
        call.method, call.senderActor, view->gameObject().name(), call.viewId);
  }
}

// ---------------------------------------------------------------------------------------- levels

bool NetworkService::LoadLevel(const std::string& sceneName) {
  if (!client_->LoadLevel(sceneName)) {
    Log::Error(
        "[NetworkService] cannot load level \"{}\" for the room: not in a room or not the master client",
        sceneName);
    return false;
  }
  // Only the waiting state is recorded here; the scene itself is loaded by OnLoadLevel when the
  // client announces the level.
  levelLoading_ = true;
  loadingLevel_ = sceneName;
  // A level requested from inside an OnCreatedRoom or OnJoinedRoom handler may be announced twice
  // when online. The name is noted and the count restarted so that OnLoadLevel can recognise the
  // second announcement.
  if (inRoomReadyCallbacks_ && !client_->OfflineMode()) {
    repeatedLevel_ = sceneName;
    repeatedLevelSeen_ = 0;
  }
  return true;
}

void NetworkService::OnLoadLevel(const std::string& level) {
  // The count rises only for the noted level. The first announcement makes it 1 and loads the
  // scene below; the second makes it 2 and is swallowed. An announcement of another level leaves
  // the count alone and is handled normally.
  if (!repeatedLevel_.empty() && level == repeatedLevel_ && ++repeatedLevelSeen_ == 2) {
    // The same load announced again after it completed: keep the scene and let messages flow.
    repeatedLevel_.clear();
    releaseAfterService_ = true;
    return;
  }
  if (!automaticallySyncScene || !world_) {
    levelLoading_ = false;
    releaseAfterService_ = true;
    return;
  }
  if (!world_->HasScene(level)) {
    Log::Error("[NetworkService] the room's level \"{}\" is not in the build", level);
    // No loaded event will come for this level, so the wait ends here; otherwise messages would
    // stay held.
    levelLoading_ = false;
    releaseAfterService_ = true;
    return;
  }
  // Cancels a release requested earlier in the same pass, as the queue now has to wait for this
  // scene. The loading state is set before LoadScene, so OnSceneLoaded recognises the level even
  // if loading finishes inside that call.
  releaseAfterService_ = false;
  levelLoading_ = true;
  loadingLevel_ = level;
  world_->LoadScene(level);
}

void NetworkService::OnSceneLoaded(const std::string& scene) {
  // Other scenes do not end the wait: if level B was announced while A was loading, the event for
  // A changes nothing and messages stay held until B is in.
  if (!levelLoading_ || scene != loadingLevel_) return;
  levelLoading_ = false;
  loadingLevel_.clear();
  client_->SetMessageQueueRunning(true);
}

// ------------------------------------------------------------------------------------- listeners

void NetworkService::AddCallbacks(NetworkCallbacks& callbacks) {
  for (const auto& ref : callbacks_) {
    // A second registration is ignored, so a component hears each event once and keeps its place
    // in the order.
    if (ref.Get() == &callbacks) return;
  }
  callbacks_.emplace_back(&callbacks);
}

void NetworkService::RemoveCallbacks(NetworkCallbacks& callbacks) {
  // Entries whose component no longer exists are swept out along the way.
  std::erase_if(callbacks_,
                [&](const Ref<NetworkCallbacks>& ref) { return !ref || ref.Get() == &callbacks; });
}

// Frames each event with the service's own bookkeeping: BeforeEvent, then the handlers in order of
// registration, then AfterEvent. An exception from one handler is logged and the next one still
// runs. A callback registered during the event is not in the copy and first hears the next.
template <typename F>
void NetworkService::Deliver(NetworkEvent event, F&& f) {
  BeforeEvent(event);
  // Handlers may enable, disable or destroy callbacks: walk a copy, and skip any switched off meanwhile.
  const std::vector<Ref<NetworkCallbacks>> targets = callbacks_;
  for (const auto& ref : targets) {
    NetworkCallbacks* c = ref.Get();
    if (!c || !c->isActiveAndEnabled()) continue;
    try {
      f(*c);
    } catch (const std::exception& e) {
      Log::Error("[NetworkService] {} of {} failed: {}", NetworkEventName(event), c->TypeName(), e.what());
    }
  }
  AfterEvent(event);
}

void NetworkService::BeforeEvent(NetworkEvent event) {
  switch (event) {
    case NetworkEvent::OnDisconnected:
    case NetworkEvent::OnLeftRoom:
      // With the room gone, a noted level can no longer be announced again. The objects go before
      // any handler runs, so handlers see a scene already cleared of them.
      repeatedLevel_.clear();
      DestroyInstantiatedObjects();
      break;
    case NetworkEvent::OnCreatedRoom:
    case NetworkEvent::OnJoinedRoom:
      // Opens the window in which LoadLevel notes a repeated level; AfterEvent closes it when the
      // handlers are done.
      inRoomReadyCallbacks_ = true;
      break;
    default:
      break;
  }
}

void NetworkService::AfterEvent(NetworkEvent event) {
  if (event == NetworkEvent::OnCreatedRoom || event == NetworkEvent::OnJoinedRoom)
    inRoomReadyCallbacks_ = false;
}

// The NoteEvent overloads are chosen by an event's argument list and write the service's own log
// lines ahead of the handlers. This list belongs to OnOperationRefused alone, so the event needs
// no test.
void NetworkService::NoteEvent(NetworkEvent, NetworkOperation operation, uint16_t code,
                               const std::string& message, int32_t) {
  Log::Warning("[NetworkService] the service refused {} ({}): {}", roomnet::OperationName(operation), code,
               message);
}

void NetworkService::NoteEvent(NetworkEvent event, DisconnectCause cause) {
  if (event != NetworkEvent::OnReconnecting) return;
  const NetworkRoom* room = client_->CurrentRoom();
  Log::Warning("[NetworkService] the connection dropped in room \"{}\" ({}): reconnecting",
               room ? room->name : std::string(), DisconnectCauseName(cause));
}

void NetworkService::NoteEvent(NetworkEvent event, uint16_t code, const std::string& message) {
  // Failed creates and joins share this argument list, hence the test; they are left to the
  // callbacks without a log line.
  if (event == NetworkEvent::OnRejoinFailed)
    Log::Warning("[NetworkService] gave up rejoining the room ({}): {}", code, message);
}

void NetworkService::NoteEvent(NetworkEvent event) {
  if (event != NetworkEvent::OnRejoinedRoom) return;
  const NetworkRoom* room = client_->CurrentRoom();
  Log::Info("[NetworkService] rejoined room \"{}\" as actor {}", room ? room->name : std::string(),
            client_->LocalActorNumber());
}

// The list's handlers are spelled with parentheses, so NoteEvent gets the event in front this way.
#define ARENA_NETWORK_NOTE(...) NoteEvent(event __VA_OPT__(, ) __VA_ARGS__)
// Defines one listener method per entry of the event list. For OnPlayerLeftRoom it yields a method
// that calls NoteEvent(event, player) and then delivers c.OnPlayerLeftRoom(player) to each
// callback. With an empty argument list __VA_OPT__ drops the comma, leaving NoteEvent(event).
#define ARENA_NETWORK_FORWARD(handler, parameters, arguments)                          \
  void NetworkService::handler parameters {                                            \
    const NetworkEvent event = NetworkEvent::handler;                                  \
    ARENA_NETWORK_NOTE arguments;                                                      \
    Deliver(NetworkEvent::handler, [&](NetworkCallbacks& c) { c.handler arguments; }); \
  }
ARENA_NETWORK_EVENTS(ARENA_NETWORK_FORWARD)
#undef ARENA_NETWORK_FORWARD
#undef ARENA_NETWORK_NOTE

const char* NetworkEventName(NetworkEvent event) {
  switch (event) {
#define ARENA_NETWORK_EVENT_CASE(handler, parameters, arguments) \
  case NetworkEvent::handler:                                    \
    return #handler;
    ARENA_NETWORK_EVENTS(ARENA_NETWORK_EVENT_CASE)
#undef ARENA_NETWORK_EVENT_CASE
  }
  // The cases come from the same list as the enum, so only a value cast from outside its range
  // gets here.
  return "network event";
}

void NetworkService::OnRemoteCall(const roomnet::RemoteCall& call) {
  DispatchCall(call);
}

void NetworkService::OnInstantiate(const roomnet::NetworkObject& object) {
  if (!world_) return;
  if (NetworkView* stale = FindView(object.viewId)) {
    // A view id is reused only after its object was destroyed; whatever still holds it is left over.
    UnregisterView(*stale);
    world_->Destroy(&stale->gameObject());
  }
  if (!HasTemplate(object.templateName) || !Spawn(object)) {
    Log::Error("[NetworkService] cannot create view {} of actor {}: no template \"{}\"", object.viewId,
               object.ownerActor, object.templateName);
  }
}

void NetworkService::OnDestroy(int32_t viewId) {
  NetworkView* view = FindView(viewId);
  // An object this client destroyed itself has already left the table, so hearing of it again does
  // nothing.
  if (!view || !world_) return;
  UnregisterView(*view);
  world_->Destroy(&view->gameObject());
}

void NetworkService::OnStream(int32_t viewId, const roomnet::Array& data) {
  NetworkView* view = FindView(viewId);
  // A view controlled here is the source of its own state; applying a stream to it would overwrite
  // newer values.
  if (!view || view->IsMine() || view->gameObject().destroying()) return;
  size_t index = 0;
  for (NetworkObserved* observed : view->gameObject().GetComponents<NetworkObserved>()) {
    // Sections belong to components by position, so both sides need the same observed components
    // in the same order. If the sender wrote fewer, the remaining components keep their state.
    if (index >= data.size()) break;
    // A section that is not an array is skipped but still counted, which keeps the later ones
    // lined up with their components.
    if (const NetArray* section = data[index].GetArray()) observed->OnReadStream(*section);
    ++index;
  }
}

}  // namespace engine
