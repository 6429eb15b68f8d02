#pragma once
// The list of the service's enabled regions, one row each, rebuilt when the screen is enabled and
// whenever the region list arrives; noEntryObject shows while there is none.
#include "engine/content/TemplateRef.h"
#include "engine/core/Event.h"
#include "game/ui/UIBase.h"

namespace game {

class UIRegionEntry;

class UIRegionList : public UIBase {
 public:
  engine::TemplateRef<UIRegionEntry> entryPrefab;
  engine::Ref<engine::GameObject> noEntryObject;
  engine::Ref<engine::GameObject> regionListContainer;

  void VisitFields(engine::FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  void UpdateRegionList();
  std::vector<UIRegionEntry*> Rows() const;

 private:
  engine::Subscription regionList_;
};

}  // namespace game
