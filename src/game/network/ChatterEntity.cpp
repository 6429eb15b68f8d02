/*
 * Sends a member's chat lines and emoticons as remote calls and shows them over its object until a
 * timer hides them. CmdSendChat and CmdSendEmoticon go through AllRPC in a room and call the
 * handler directly outside one. Both ways end in RpcShowChat or RpcShowEmoticon, which check the
 * sender, switch objects on and stamp the time. Update compares those stamps with the visible
 * durations and switches the objects off again. Start records the local member's chatter in a
 * World service, and OnDestroy clears it.
 */
#include "game/network/ChatterEntity.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/network/NetworkView.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "game/network/NetworkViewExt.h"

namespace game {

ARENA_REGISTER_COMPONENT(ChatterEntity);

namespace {

// The World's own chatter.
struct ChatterShared {
  engine::Ref<ChatterEntity> local;
};

}  // namespace

ChatterEntity* ChatterEntity::Local(engine::World& world) {
  return world.Service<ChatterShared>().local.Get();
}

// Cuts at the first lead byte past the limit, so the cut falls between characters. For "aéb"
// (bytes 61 C3 A9 62) and limit 2, 61 and C3 are counted, A9 is skipped, and 62 finds count at 2,
// so the first three bytes are returned.
std::string ChatterEntity::Truncate(const std::string& text, size_t limit) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Every byte that does not continue a UTF-8 sequence starts a new character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == limit) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

void ChatterEntity::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, chatBubbleVisibleDuration);
  ARENA_FIELD(v, chatBubbleRoot);
  ARENA_FIELD(v, chatBubbleText);
  ARENA_FIELD(v, emoticonVisibleDuration);
  ARENA_FIELD(v, emoticons);
}

engine::NetworkView* ChatterEntity::View() const {
  return GetComponent<engine::NetworkView>();
}

double ChatterEntity::Now() const {
  return world().time().realtimeSinceStartup();
}

void ChatterEntity::Awake() {
  if (engine::GameObject* bubble = chatBubbleRoot.Get()) bubble->SetActive(false);
  for (auto& e : emoticons)
    if (e) e->SetActive(false);
}

void ChatterEntity::Start() {
  engine::NetworkView* view = View();
  // Other members' chatters exist on this client too; only the one on its own view may become the
  // local one.
  if (view && view->IsMine()) world().Service<ChatterShared>().local = this;
}

void ChatterEntity::OnDestroy() {
  auto& shared = world().Service<ChatterShared>();
  // The slot may hold another chatter by now, which this one's end must not clear.
  if (shared.local.Get() == this) shared.local = nullptr;
}

void ChatterEntity::Update() {
  const double now = Now();
  if (engine::GameObject* bubble = chatBubbleRoot.Get();
      bubble && bubble->activeSelf() && now - lastShowChatBubbleTime_ >= chatBubbleVisibleDuration)
    bubble->SetActive(false);
  if (engine::GameObject* e = lastShowEmoticon_.Get();
      e && e->activeSelf() && now - lastShowEmoticonTime_ >= emoticonVisibleDuration)
    e->SetActive(false);
}

void ChatterEntity::CmdSendChat(const std::string& message) {
  // Cut before sending so that no overlong line travels; RpcShowChat cuts again because a received
  // line need not have passed through here.
  const std::string line = Truncate(message, MAX_CHAT_LENGTH);
  engine::NetworkService& net = engine::NetworkService::Get(world());
  if (!net.InRoom()) {
    RpcShowChat(line);  // nobody else to tell
    return;
  }
  AllRPC(View(), &ChatterEntity::RpcShowChat, line);
}

void ChatterEntity::CmdSendEmoticon(int32_t id) {
  engine::NetworkService& net = engine::NetworkService::Get(world());
  if (!net.InRoom()) {
    RpcShowEmoticon(id);
    return;
  }
  AllRPC(View(), &ChatterEntity::RpcShowEmoticon, id);
}

bool ChatterEntity::FromOwner(const char* what) const {
  const engine::NetworkService& net = engine::NetworkService::Get(world());
  const engine::RpcCallInfo* call = net.CurrentCall();
  if (!call) return true;  // called here, not received
  const engine::NetworkView* view = View();
  if (view && call->senderActor == view->OwnerActor()) return true;
  engine::Log::Warning(
      "[ChatterEntity] {} on view {} from actor {} ignored: only its owner speaks through it", what,
      view ? view->ViewId() : 0, call->senderActor);
  return false;
}

void ChatterEntity::RpcShowChat(std::string message) {
  if (!FromOwner("RpcShowChat")) return;
  // Cutting comes before escaping, so the limit counts typed characters and cannot split an
  // escape.
  if (engine::Text* text = chatBubbleText.Get())
    text->text = engine::EscapeRichText(Truncate(message, MAX_CHAT_LENGTH));
  if (engine::GameObject* bubble = chatBubbleRoot.Get()) bubble->SetActive(true);
  lastShowChatBubbleTime_ = Now();
}

void ChatterEntity::RpcShowEmoticon(int32_t id) {
  if (!FromOwner("RpcShowEmoticon")) return;
  // The id may come from the network and is used as an index, so one outside the list is dropped
  // before any object changes.
  if (id < 0 || id >= static_cast<int32_t>(emoticons.size())) return;
  // All emoticons share one reference and one timer. The previous one must go off here, since
  // Update would no longer know of it.
  for (auto& e : emoticons)
    if (e) e->SetActive(false);
  lastShowEmoticon_ = emoticons[static_cast<size_t>(id)];
  if (engine::GameObject* e = lastShowEmoticon_.Get()) e->SetActive(true);
  lastShowEmoticonTime_ = Now();
}

ARENA_REGISTER_RPC(ChatterEntity, RpcShowChat);
ARENA_REGISTER_RPC(ChatterEntity, RpcShowEmoticon);

}  // namespace game
