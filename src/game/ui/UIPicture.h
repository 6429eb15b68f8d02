#pragma once
// Showing a product record on a screen's elements. A picture the record does not have is not drawn
// (rather than drawn as a blank rectangle); a missing record empties every element; a missing element
// is skipped. Shop entries and loadout entries show their records the same way through this.
#include <string>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/economy/BaseProductData.h"

namespace game {

inline void ShowPicture(engine::Image& image, const std::string& texture) {
  image.texture = texture;
  image.SetEnabled(!texture.empty());
}

// Title, description, price text, icon and preview picture of `record`.
inline void ShowProductRecord(const BaseProductData* record, engine::Text* title, engine::Text* description,
                              engine::Text* price, engine::Image* icon, engine::Image* preview) {
  if (title) title->text = record ? record->GetTitle() : std::string();
  if (description) description->text = record ? record->GetDescription() : std::string();
  if (price) price->text = record ? record->GetPriceText() : std::string();
  if (icon) ShowPicture(*icon, record ? record->iconTexture.name() : std::string());
  if (preview) ShowPicture(*preview, record ? record->previewTexture.name() : std::string());
}

}  // namespace game
