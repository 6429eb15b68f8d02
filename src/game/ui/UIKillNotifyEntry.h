#pragma once
// One line of the kill feed: the whole sentence (fullKillTextFormat with {0} the killer, {1} the
// victim and {2} the weapon), and the three names and the weapon's icon in elements of their own.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class UIKillNotifyEntry : public engine::Component {
 public:
  std::string fullKillTextFormat = "{1} was killed by {0}'s {2}";
  engine::Ref<engine::Text> fullKillText;
  engine::Ref<engine::Text> killerNameText;
  engine::Ref<engine::Text> victimNameText;
  engine::Ref<engine::Text> weaponNameText;
  engine::Ref<engine::Image> weaponIconRawImage;

  void VisitFields(engine::FieldVisitor& v) override;

  // weaponIcon is a content texture name, "" for none.
  void SetData(const std::string& killerName, const std::string& victimName, const std::string& weaponName,
               const std::string& weaponIcon);
  // The format with its three placeholders filled; names are inserted as they are, never read as format.
  static std::string FormatLine(const std::string& format, const std::string& killer,
                                const std::string& victim, const std::string& weapon);
};

}  // namespace game
