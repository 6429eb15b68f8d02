#pragma once
// The attribute offer panel: a row of offer entries, filled by a weighted draw from the match's offers
// in which no offer is shown twice. Entries beyond the number of offers stay empty and hidden.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class CharacterAttributes;
class UIRandomAttribute;

class UIRandomAttributes : public engine::Component {
 public:
  std::vector<engine::Ref<UIRandomAttribute>> randomAttributes;

  void VisitFields(engine::FieldVisitor& v) override;

  // Draws the offers of the match's gameplay manager into the entries, in order.
  void Random();
  // The same draw from a given set of offers (by asset name, each with its randomWeight).
  void Random(const std::vector<CharacterAttributes*>& offers);
};

}  // namespace game
