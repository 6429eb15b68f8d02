#pragma once
// Filters a shop list by category: Filter(category) shows the entries whose product has exactly that
// category (all of them for ""), hides the rest, and puts the category on its label (the default text
// for ""). Dividers are left alone unless hideEmptyDividers is set, when a divider shows only while an
// entry of its group does.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

class UIProductList;

class UIProductFilter : public engine::Component {
 public:
  engine::Ref<UIProductList> uiProductList;
  engine::Ref<engine::Text> textFilterCategory;
  std::string defaultCategoryText = "Filter";
  bool hideEmptyDividers = false;
  engine::Event<> onFilter;

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;

  void Filter(const std::string& category);
  const std::string& CurrentCategory() const { return currentCategory_; }

 private:
  void UpdateDividers();
  std::string currentCategory_;
};

}  // namespace game
