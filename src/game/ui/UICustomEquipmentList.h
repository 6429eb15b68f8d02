#pragma once
// The equipment list of one container: an entry for every available piece of `containerIndex` (each
// piece once, in the catalogue's order), rebuilt whenever it is shown or retargeted. An entry's
// select button is greyed out and reads "Selected" while the saved loadout holds that piece.
#include <map>
#include <string>

#include "engine/content/TemplateRef.h"
#include "engine/core/Ref.h"
#include "game/ui/UIBase.h"

namespace game {

class UICustomEquipmentEntry;

class UICustomEquipmentList : public UIBase {
 public:
  int containerIndex = 0;
  engine::TemplateRef<UICustomEquipmentEntry> entryTemplate;
  engine::Ref<engine::GameObject> container;

  void VisitFields(engine::FieldVisitor& v) override;

  // A list visible from the start fills itself then (the catalogue has built its lists by now).
  void Start() override;
  void Show() override;
  void SetContainerIndex(int position);
  void Rebuild();
  bool RemoveCustomEquipment(const std::string& id);
  // Refreshes every entry's select button (after a selection changed).
  void RefreshSelection();
  std::vector<UICustomEquipmentEntry*> Entries() const;

 private:
  std::map<std::string, engine::Ref<UICustomEquipmentEntry>> UIs;
};

}  // namespace game
