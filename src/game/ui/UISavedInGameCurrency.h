#pragma once
// Feeds the UIInGameCurrency on its own object with the saved balance of `currencyId` every frame, so
// balance displays follow purchases, rewards and ads at once.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class UIInGameCurrency;

class UISavedInGameCurrency : public engine::Component {
 public:
  std::string currencyId;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

 private:
  engine::Ref<UIInGameCurrency> display_;
};

}  // namespace game
