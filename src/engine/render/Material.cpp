/*
 * Decides which look a material draws with and when two materials count as equal.
 */
#include "engine/render/Material.h"

namespace engine {

ARENA_REGISTER_ASSET(MaterialData, DataAsset);

const Material& Material::Resolved() const {
  // Follows one step: the asset's material is returned as it stands, without looking at its own
  // `asset`.
  return asset ? asset->material : *this;
}

bool Material::operator==(const Material& o) const {
  return asset == o.asset && color == o.color && texture == o.texture && tiling == o.tiling &&
         unlit == o.unlit && transparent == o.transparent && textureOverride == o.textureOverride;
}

}  // namespace engine
