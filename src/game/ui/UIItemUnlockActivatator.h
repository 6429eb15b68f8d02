#pragma once
// Shows one set of objects while the entry's item is unlocked (usable) and another while it is not
// (lock badges, equip buttons), checked every frame.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class UIProductData;

class UIItemUnlockActivatator : public engine::Component {
 public:
  engine::Ref<UIProductData> uiProductData;
  std::vector<engine::Ref<engine::GameObject>> activatingWhileUnlockObjects;
  std::vector<engine::Ref<engine::GameObject>> activatingWhileNotUnlockObjects;

  void VisitFields(engine::FieldVisitor& v) override;
  void Update() override;
};

}  // namespace game
