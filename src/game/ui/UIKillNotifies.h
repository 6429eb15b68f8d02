#pragma once
// The kill feed: each kill notice becomes a new line (from entryTemplate) at the bottom of container,
// so the newest kill is the last, and every line goes away entryVisibleDuration seconds after it came.
#include <string>

#include "engine/content/TemplateRef.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class UIKillNotifyEntry;

class UIKillNotifies : public engine::Component {
 public:
  static constexpr const char* UNKNOWN_WEAPON = "Unknow Weapon";

  engine::TemplateRef<UIKillNotifyEntry> entryTemplate;
  engine::Ref<engine::GameObject> container;
  float entryVisibleDuration = 2;

  void VisitFields(engine::FieldVisitor& v) override;

  // weaponId is the killer's weapon record id; an id that names no weapon shows UNKNOWN_WEAPON and no icon.
  // The new line, or nullptr when no line could be made.
  UIKillNotifyEntry* Notify(const std::string& killerName, const std::string& victimName,
                            const std::string& weaponId);
};

}  // namespace game
