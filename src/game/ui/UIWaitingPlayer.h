#pragma once
// One member row of the waiting room: the nickname, the ready state, a host marker on the host's row and
// the objects shown only on the local member's own row.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/network/NetworkTypes.h"

namespace engine {
class Text;
}

namespace game {

class UIWaitingRoom;

class UIWaitingPlayer : public engine::Component {
 public:
  engine::Ref<engine::Text> textPlayerName;
  engine::Ref<engine::Text> textPlayerState;
  std::string playerStateReady = "Ready";
  std::string playerStateNotReady = "Not Ready";
  std::vector<engine::Ref<engine::GameObject>> hostObjects;
  std::vector<engine::Ref<engine::GameObject>> owningObjects;

  void VisitFields(engine::FieldVisitor& v) override;

  // Fills the row for a member of the waiting room's room.
  void SetData(const UIWaitingRoom& room, const engine::NetworkPlayer& player);
  const engine::NetworkPlayer& Player() const { return player_; }

 private:
  engine::NetworkPlayer player_;
};

}  // namespace game
