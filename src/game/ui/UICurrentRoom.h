#pragma once
// The room this client is in: its service name and members out of capacity, every frame.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

class UICurrentRoom : public engine::Component {
 public:
  engine::Ref<engine::Text> textName;
  engine::Ref<engine::Text> textPlayerCount;

  void VisitFields(engine::FieldVisitor& v) override;
  void Update() override;
};

}  // namespace game
