#pragma once
// HideArea: foliage that hides the characters inside it from players outside, as each member sees it.
// Its collider becomes a trigger on layer 4 (which ignores layer 4).
//
// On this member: while the local player's character is inside, every renderer of the foliage wears
// its inside materials and the other characters inside are shown; while it is outside, the foliage
// wears its outside materials and every character inside is hidden (renderers and over-head canvases,
// the character's hiding). A character leaving is shown again. So players in the same bush see each
// other and a player outside sees nobody who is in it.
//
// What a map author sets: `rendererAndMaterials`, one entry per renderer of the foliage with its
// `outsideMaterials` and `insideMaterials` (each a full material list, one material per slot; an empty
// outside list keeps the renderer's own materials as its outside look), and a trigger collider.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

namespace engine {
class BaseRenderer;
}

namespace game {

class CharacterEntity;

struct HideAreaRendererMaterials {
  engine::Ref<engine::BaseRenderer> renderer;
  std::vector<engine::Material> outsideMaterials;
  std::vector<engine::Material> insideMaterials;
  void VisitFields(engine::FieldVisitor& v);
};

class HideArea : public engine::Component {
 public:
  std::vector<HideAreaRendererMaterials> rendererAndMaterials;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  bool isMineCharacterInside() const { return isMineCharacterInside_; }
  // The characters inside, as this member sees them (destroyed ones drop out).
  std::vector<CharacterEntity*> insideCharacters() const;

 private:
  // The character of a collider that is not on layer 4, or nullptr.
  static CharacterEntity* CharacterOf(engine::Collider& other);
  void ApplyMaterials(bool inside);
  void UpdateHiding();

  std::vector<engine::Ref<CharacterEntity>> insideCharacters_;
  bool isMineCharacterInside_ = false;
};

}  // namespace game
