#pragma once
// Shows one set of objects while the entry's product is owned and another while it is not ("Owned"
// badges, hidden buy buttons), checked every frame.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class UIInGameProductData;

class UIProductOwningActivatator : public engine::Component {
 public:
  engine::Ref<UIInGameProductData> uiProductData;
  std::vector<engine::Ref<engine::GameObject>> activatingWhileOwningObjects;
  std::vector<engine::Ref<engine::GameObject>> activatingWhileNotOwningObjects;

  void VisitFields(engine::FieldVisitor& v) override;
  void Update() override;
};

}  // namespace game
