#pragma once
// Shows one set of scene objects in online play and another in offline play, checked every frame.
#include <vector>

#include "engine/core/Component.h"

namespace game {

class OnlineObjectActivator : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> onlineObjects;
  std::vector<engine::Ref<engine::GameObject>> offlineObjects;

  void VisitFields(engine::FieldVisitor& v) override;
  void Update() override;
};

}  // namespace game
