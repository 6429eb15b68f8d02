#pragma once
// On a shop entry of a character or head: shows it on the menu's preview without saving anything, so
// a player can look before buying. Loading the menu again shows the saved selection.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace game {

class UIMainMenu;
class UIProductData;

class UITryButton : public engine::Component {
 public:
  engine::Ref<UIProductData> uiProductData;
  engine::Ref<UIMainMenu> uiMainMenu;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  void OnClickTry();

 private:
  engine::Subscription click_;
};

}  // namespace game
