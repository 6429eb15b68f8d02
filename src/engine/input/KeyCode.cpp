/*
 * Maps keys to their content names and back by searching the enumeration's name table in order;
 * names must match exactly.
 */
#include "engine/input/KeyCode.h"

namespace engine {

std::string_view KeyCodeName(KeyCode key) {
  for (const auto& e : EnumNames(KeyCode{}))
    if (e.value == static_cast<int>(key)) return e.name;
  return {};
}

KeyCode KeyCodeFromName(std::string_view name) {
  for (const auto& e : EnumNames(KeyCode{}))
    if (e.name == name) return static_cast<KeyCode>(e.value);
  return KeyCode::None;
}

}  // namespace engine
