/*
 * Turns the authored list of name and key pairs into the lookup map from which InputManager takes
 * its extra bindings.
 */
#include "game/input/InputSettingManager.h"

#include "engine/core/Fields.h"
#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"

namespace game {

ARENA_REGISTER_COMPONENT(InputSettingManager);

void InputSetting::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, keyName);
  ARENA_FIELD(v, keyCode);
}

InputSettingManager* InputSettingManager::Singleton() {
  return engine::Instance<InputSettingManager>();
}

void InputSettingManager::VisitFields(engine::FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, settings);
}

void InputSettingManager::Awake() {
  if (!engine::ClaimSingleInstance(this)) return;
  engine::DontDestroyOnLoad(this);
  // Entries with the same keyName add up in one set, so a button can have several keys.
  for (const auto& s : settings) Settings[s.keyName].insert(s.keyCode);
}

}  // namespace game
