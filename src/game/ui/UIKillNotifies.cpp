/*
 * Makes one kill feed line per notice. Notify resolves the weapon, instantiates the line under
 * container or else this object, fills it through SetData and schedules its removal. No list of
 * lines is kept; each one expires by its own timer.
 */
#include "game/ui/UIKillNotifies.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/data/GameInstance.h"
#include "game/economy/MonetizationUtils.h"
#include "game/ui/UIKillNotifyEntry.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIKillNotifies);

void UIKillNotifies::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, entryTemplate);
  ARENA_FIELD(v, container);
  ARENA_FIELD(v, entryVisibleDuration);
}

UIKillNotifyEntry* UIKillNotifies::Notify(const std::string& killerName, const std::string& victimName,
                                          const std::string& weaponId) {
  // The lookup takes a hashed id, not the text. An empty id skips it and leaves weapon null, which
  // selects the fallback title and empty icon name below.
  WeaponData* weapon =
      weaponId.empty() ? nullptr : GameInstance::GetWeapon(MonetizationUtils::MakeHashId(weaponId));
  engine::GameObject* parent = container ? container.Get() : &gameObject();
  UIKillNotifyEntry* entry = entryTemplate ? entryTemplate.Instantiate(world(), parent) : nullptr;
  if (!entry) {
    engine::Log::Error("[UIKillNotifies] no kill feed line from template \"{}\"", entryTemplate.name());
    return nullptr;
  }
  engine::Transform& t = entry->gameObject().transform();
  t.SetAsLastSibling();
  t.SetLocalScale({1, 1, 1});
  t.SetLocalRotation(engine::Euler(0, 0, 0));
  entry->SetData(killerName, victimName, weapon ? weapon->GetTitle() : std::string(UNKNOWN_WEAPON),
                 weapon ? weapon->iconTexture.name() : std::string());
  // The removal is scheduled here, so a caller must not hold on to the returned pointer past
  // entryVisibleDuration.
  world().Destroy(&entry->gameObject(), entryVisibleDuration);
  return entry;
}

}  // namespace game
