#pragma once
// The loadout list of one weapon slot: an entry for every available weapon of `equipPosition` (each
// weapon once, in the catalogue's order), rebuilt whenever it is shown or retargeted. An entry's
// select button is greyed out and reads "Selected" while the saved loadout holds that weapon.
#include <map>
#include <string>

#include "engine/content/TemplateRef.h"
#include "engine/core/Ref.h"
#include "game/ui/UIBase.h"

namespace game {

class UIWeaponSelectEntry;

class UIWeaponSelectList : public UIBase {
 public:
  int equipPosition = 0;
  engine::TemplateRef<UIWeaponSelectEntry> entryTemplate;
  engine::Ref<engine::GameObject> container;

  void VisitFields(engine::FieldVisitor& v) override;

  // A list visible from the start fills itself then (the catalogue has built its lists by now).
  void Start() override;
  void Show() override;
  void SetEquipPosition(int position);
  void Rebuild();
  bool RemoveWeapon(const std::string& id);
  // Refreshes every entry's select button (after a selection changed).
  void RefreshSelection();
  std::vector<UIWeaponSelectEntry*> Entries() const;

 private:
  std::map<std::string, engine::Ref<UIWeaponSelectEntry>> UIs;
};

}  // namespace game
