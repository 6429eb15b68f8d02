#pragma once
// One stat offer made to a character that levels up: what it shows, how likely it is drawn and the
// bonus it gives.
#include <string>

#include "engine/content/DataAsset.h"
#include "engine/content/TextureRef.h"
#include "game/data/CharacterStats.h"

namespace game {

class CharacterAttributes : public engine::DataAsset {
 public:
  std::string title;
  std::string description;
  engine::TextureRef icon;
  int randomWeight = 0;
  CharacterStats stats;
  void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace game
