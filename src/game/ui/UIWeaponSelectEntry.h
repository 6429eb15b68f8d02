#pragma once
// One weapon of a loadout list: its title, description, price and pictures, and a select button that
// puts the weapon into its slot of the saved loadout. The in-match weapon widgets derive from it.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

class UIWeaponSelectList;
class WeaponData;

class UIWeaponSelectEntry : public engine::Component {
 public:
  engine::Ref<engine::Text> textTitle;
  engine::Ref<engine::Text> textDescription;
  engine::Ref<engine::Text> textPrice;
  engine::Ref<engine::Image> iconImage;
  engine::Ref<engine::Image> previewImage;
  engine::Ref<engine::Button> selectWeaponButton;
  engine::Ref<engine::Text> textSelectWeaponButton;
  std::string messageWeaponSelected = "Selected";
  std::string messageWeaponSelectable = "Select";
  WeaponData* weaponData = nullptr;
  int indexInAvailableList = 0;
  engine::Ref<UIWeaponSelectList> list;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

  // Shows the record's texts and pictures.
  void Refresh();
  void RefreshSelectButton();
  // Whether the saved loadout holds this weapon.
  bool IsSelected() const;
  virtual void OnClickSelectWeapon();

 private:
  WeaponData* lastShown_ = nullptr;
  engine::Subscription click_;
};

}  // namespace game
