#pragma once
// One piece of custom equipment in an equipment list: its texts and pictures, and a select button that
// puts the piece into its container of the saved loadout.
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

class UICustomEquipmentList;
class CustomEquipmentData;

class UICustomEquipmentEntry : public engine::Component {
 public:
  engine::Ref<engine::Text> textTitle;
  engine::Ref<engine::Text> textDescription;
  engine::Ref<engine::Text> textPrice;
  engine::Ref<engine::Image> iconImage;
  engine::Ref<engine::Image> previewImage;
  engine::Ref<engine::Button> selectButton;
  engine::Ref<engine::Text> textSelectButton;
  std::string messageSelected = "Selected";
  std::string messageSelectable = "Select";
  CustomEquipmentData* customEquipmentData = nullptr;
  int indexInAvailableList = 0;
  engine::Ref<UICustomEquipmentList> list;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

  void Refresh();
  void RefreshSelectButton();
  bool IsSelected() const;
  virtual void OnClickSelect();

 private:
  CustomEquipmentData* lastShown_ = nullptr;
  engine::Subscription click_;
};

}  // namespace game
