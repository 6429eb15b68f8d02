#pragma once
// ChatterEntity: a member's chat voice on its networked object (the character). Text lines and
// emoticons go to every member, the sender included, and show for a moment over the sender's
// character: the text in a bubble, the emoticon as one of the authored objects. Nothing is kept, so a
// member who joins later sees nothing of earlier lines.
//
// What arrives is checked: a line or emoticon is shown only when it comes from the member that owns
// this object (nobody can speak for another), a line is cut to MAX_CHAT_LENGTH characters, and it is
// shown exactly as typed (tags in it are never read).
//
// The chatter owned by this client is the World's Local() once it has started.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace engine {
class NetworkView;
class Text;
class World;
}  // namespace engine

namespace game {

class ChatterEntity : public engine::Component {
 public:
  // Characters (code points) of one line; longer lines are cut.
  static constexpr size_t MAX_CHAT_LENGTH = 120;

  float chatBubbleVisibleDuration = 2;
  engine::Ref<engine::GameObject> chatBubbleRoot;
  engine::Ref<engine::Text> chatBubbleText;
  float emoticonVisibleDuration = 2;
  std::vector<engine::Ref<engine::GameObject>> emoticons;

  // The chatter owned by this client in `world`, or nullptr.
  static ChatterEntity* Local(engine::World& world);
  // `text` cut to at most `limit` code points (never inside a UTF-8 sequence).
  static std::string Truncate(const std::string& text, size_t limit);

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void CmdSendChat(const std::string& message);
  void CmdSendEmoticon(int32_t id);
  void RpcShowChat(std::string message);
  void RpcShowEmoticon(int32_t id);

  double lastShowChatBubbleTime() const { return lastShowChatBubbleTime_; }
  double lastShowEmoticonTime() const { return lastShowEmoticonTime_; }
  engine::GameObject* lastShowEmoticon() const { return lastShowEmoticon_.Get(); }

 private:
  engine::NetworkView* View() const;
  // Whether the call being handled (if any) comes from this object's owner.
  bool FromOwner(const char* what) const;
  double Now() const;

  double lastShowChatBubbleTime_ = 0;
  double lastShowEmoticonTime_ = 0;
  engine::Ref<engine::GameObject> lastShowEmoticon_;
};

}  // namespace game
