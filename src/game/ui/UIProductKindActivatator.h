#pragma once
// Shows objects only for entries whose product is a character or head record: the equip and try-on
// buttons of a shop entry make sense for those alone.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class UIProductData;

class UIProductKindActivatator : public engine::Component {
 public:
  engine::Ref<UIProductData> uiProductData;
  std::vector<engine::Ref<engine::GameObject>> activatingForWearables;

  void VisitFields(engine::FieldVisitor& v) override;
  void Update() override;
};

}  // namespace game
