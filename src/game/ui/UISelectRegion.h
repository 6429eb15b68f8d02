#pragma once
// A fixed choice of regions (authored codes): shows the selected one every frame and connects to it.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

class UISelectRegion : public engine::Component {
 public:
  std::vector<std::string> regions;
  engine::Ref<engine::Text> textSelectedRegion;
  int selectedRegion = 0;

  void VisitFields(engine::FieldVisitor& v) override;
  void Update() override;

  void OnSelectRegion(int index);
  // The selected code, or "" when the selection lies outside the list.
  std::string SelectedCode() const;
  void OnClickConnect();
};

}  // namespace game
