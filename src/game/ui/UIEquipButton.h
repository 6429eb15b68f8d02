#pragma once
// On a shop entry of a character or head: equips it (selects it in the menu and saves the selection).
// The button is greyed out while the entry is the selected character or head; any other product is
// never equipped, so its button stays clickable.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
}

namespace game {

class UIMainMenu;
class UIProductData;

class UIEquipButton : public engine::Component {
 public:
  engine::Ref<UIProductData> uiProductData;
  engine::Ref<engine::Button> buttonEquip;
  engine::Ref<UIMainMenu> uiMainMenu;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;

  bool IsEquipped() const;
  void OnClickEquip();

 private:
  engine::Subscription click_;
};

}  // namespace game
