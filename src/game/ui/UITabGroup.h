#pragma once
// Tabs: a row of buttons of which one is selected. Selecting a tab shows its screen (if it has one),
// hides the other tabs' screens, and restyles the buttons with the theme's selected and normal tab
// styles. Raises onSelect with the tab's index.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
}

namespace game {

class UIBase;

struct UITab {
  engine::Ref<engine::Button> button;
  engine::Ref<UIBase> screen;
  void VisitFields(engine::FieldVisitor& v);
};

class UITabGroup : public engine::Component {
 public:
  std::vector<UITab> tabs;
  int selected = 0;
  std::string normalStyle = "tab";
  std::string selectedStyle = "tab.selected";
  engine::Event<int> onSelect;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  void Select(int index);

 private:
  std::vector<engine::Subscription> clicks_;
};

}  // namespace game
