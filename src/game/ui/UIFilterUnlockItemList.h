#pragma once
// Sorts a shop list when it starts: the entries of unlocked items move to the front of their parent,
// keeping their order among themselves, so what the player can use leads the list. In a list with
// category dividers the front is that of the entry's group (just after its divider), so the grouping
// survives the sort.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class UIProductList;

class UIFilterUnlockItemList : public engine::Component {
 public:
  engine::Ref<UIProductList> uiProductList;

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void Sort();
};

}  // namespace game
