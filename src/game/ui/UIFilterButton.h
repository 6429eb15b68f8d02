#pragma once
// A shop filter chip: filters its list by `category` when clicked ("" shows everything).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace game {

class UIProductFilter;

class UIFilterButton : public engine::Component {
 public:
  engine::Ref<UIProductFilter> filter;
  std::string category;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnClick();

 private:
  engine::Subscription click_;
};

}  // namespace game
