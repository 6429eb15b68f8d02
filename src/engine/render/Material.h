#pragma once
// How a surface looks: a colour, optionally multiplied by a texture from content
// (content/textures/<texture>.png), lit by the scene's lights unless `unlit`. A material is see-through
// when it is `transparent` or its colour's alpha is below 1: such surfaces are blended over the opaque
// ones, farthest first, without hiding what lies behind them.
//
// Colours and textures shared by many renderers live in content as MaterialData assets
// (content/assets/materials/Skin.json: { "type": "MaterialData", "fields": { "color": "#E0B48C" } }).
// A material that names one (`"asset": "Skin"`) looks exactly like that asset; its own look fields
// are then ignored, so every renderer using it changes with the asset.
#include <memory>
#include <string>

#include "engine/content/AssetRef.h"
#include "engine/content/DataAsset.h"
#include "engine/content/TextureRef.h"
#include "engine/core/Fields.h"

namespace engine {

class Texture;
class MaterialData;

struct Material {
  AssetRef<MaterialData> asset;  // the shared look to use, or none
  Color color = Color::White();
  TextureRef texture;  // content texture name, "" for none
  Vec2 tiling{1, 1};
  bool unlit = false;
  bool transparent = false;

  // A texture set from code wins over `texture` (render targets, generated pictures).
  std::shared_ptr<Texture> textureOverride;

  // The look fields alone (what a MaterialData asset authors).
  void VisitLook(FieldVisitor& v) {
    ARENA_FIELD(v, color);
    ARENA_FIELD(v, texture);
    ARENA_FIELD(v, tiling);
    ARENA_FIELD(v, unlit);
    ARENA_FIELD(v, transparent);
  }
  void VisitFields(FieldVisitor& v) {
    ARENA_FIELD(v, asset);
    VisitLook(v);
  }

  // What is drawn: the shared asset's look when one is named, this material's own otherwise.
  const Material& Resolved() const;
  bool isTransparent() const {
    const Material& m = Resolved();
    return m.transparent || m.color.a < 1.f;
  }
  // Same look (the texture set from code compared by identity).
  bool operator==(const Material& other) const;
};

// A material shared through content.
class MaterialData : public DataAsset {
 public:
  Material material;
  void VisitFields(FieldVisitor& v) override { material.VisitLook(v); }
};

}  // namespace engine
