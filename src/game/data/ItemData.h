#pragma once
// Items a player can use in a match: characters, heads, weapons and custom equipment. Every item is
// an in-game product (priced, bought once, owned); its id is its asset name and its hash id travels
// between clients.
#include <string>

#include "engine/content/TemplateRef.h"
#include "game/data/CharacterStats.h"
#include "game/economy/InGameProductData.h"

namespace game {

class ItemData : public InGameProductData {
 public:
  // Usable only once bought.
  bool isLock = false;
  // The bonus the item gives while it is worn or held.
  CharacterStats stats;

  void VisitFields(engine::FieldVisitor& v) override;

  // True when not locked, otherwise whether it is bought.
  virtual bool IsUnlock() const;
  // Items can be bought only once whatever their authored flag says: asking sets canBuyOnlyOnce.
  bool CanBuy() const override;
  using InGameProductData::CanBuy;
};

class CharacterData : public ItemData {
 public:
  engine::TemplateRef<> modelObject;  // the character model placed under the character
  void VisitFields(engine::FieldVisitor& v) override;
};

class HeadData : public ItemData {
 public:
  engine::TemplateRef<> modelObject;  // attached to the character model's head mount
  void VisitFields(engine::FieldVisitor& v) override;
};

class CustomEquipmentData : public ItemData {
 public:
  int containerIndex = 0;  // the character model's equipment container; one piece per container
  engine::TemplateRef<> modelObject;
  void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace game
