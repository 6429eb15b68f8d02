#pragma once
// Showing a record's picture on an image: a picture the record does not have is not drawn (rather
// than drawn as a blank rectangle).
#include <string>

#include "engine/ui/Image.h"

namespace game {

inline void ShowPicture(engine::Image& image, const std::string& texture) {
  image.texture = texture;
  image.SetEnabled(!texture.empty());
}

}  // namespace game
