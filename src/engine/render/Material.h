#pragma once
// How a mesh's surface looks: a colour, optionally multiplied by a texture from content
// (content/textures/<texture>.png), lit by the scene's lights unless `unlit`.
#include <memory>
#include <string>

#include "engine/core/Fields.h"

namespace engine {

class Texture;

struct Material {
  Color color = Color::White();
  std::string texture;  // content texture name, "" for none
  Vec2 tiling{1, 1};
  bool unlit = false;

  // A texture set from code wins over `texture` (render targets, generated pictures).
  std::shared_ptr<Texture> textureOverride;

  void VisitFields(FieldVisitor& v) {
    ARENA_FIELD(v, color);
    ARENA_FIELD(v, texture);
    ARENA_FIELD(v, tiling);
    ARENA_FIELD(v, unlit);
  }
};

}  // namespace engine
