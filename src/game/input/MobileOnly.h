#pragma once
// Shows its object only where the game plays by touch (a phone, or arena --touch): the on-screen
// controls of a match stay out of a desktop player's way. desktopToo keeps it shown everywhere (the
// layout screen).
#include "engine/core/Component.h"

namespace game {

class MobileOnly : public engine::Component {
 public:
  bool desktopToo = false;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
};

}  // namespace game
