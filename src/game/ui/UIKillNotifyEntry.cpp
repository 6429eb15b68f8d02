/*
 * Fills one kill feed line. SetData writes the sentence built by FormatLine, then the separate
 * names, and passes the icon name to ShowPicture. Each element is checked on its own, so a
 * template may carry the sentence, the parts or both.
 */
#include "game/ui/UIKillNotifyEntry.h"

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ui/UIPicture.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIKillNotifyEntry);

void UIKillNotifyEntry::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, fullKillTextFormat);
  ARENA_FIELD(v, fullKillText);
  ARENA_FIELD(v, killerNameText);
  ARENA_FIELD(v, victimNameText);
  ARENA_FIELD(v, weaponNameText);
  ARENA_FIELD(v, weaponIconRawImage);
}

std::string UIKillNotifyEntry::FormatLine(const std::string& format, const std::string& killer,
                                          const std::string& victim, const std::string& weapon) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}' && format[i + 1] >= '0' &&
        format[i + 1] <= '2') {
      // The digit decides what is inserted, not the position: with the default format, killer Ann,
      // victim Bob and weapon Rifle give "Bob was killed by Ann's Rifle".
      out += format[i + 1] == '0' ? killer : format[i + 1] == '1' ? victim : weapon;
      // Skips the digit, and the loop's ++i skips the closing brace. Only the format is scanned,
      // so a player named {2} appears literally.
      i += 2;
      continue;
    }
    out += format[i];
  }
  return out;
}

void UIKillNotifyEntry::SetData(const std::string& killerName, const std::string& victimName,
                                const std::string& weaponName, const std::string& weaponIcon) {
  if (engine::Text* t = fullKillText.Get())
    t->text = FormatLine(fullKillTextFormat, killerName, victimName, weaponName);
  if (engine::Text* t = killerNameText.Get()) t->text = killerName;
  if (engine::Text* t = victimNameText.Get()) t->text = victimName;
  if (engine::Text* t = weaponNameText.Get()) t->text = weaponName;
  if (engine::Image* i = weaponIconRawImage.Get()) ShowPicture(*i, weaponIcon);
}

}  // namespace game
