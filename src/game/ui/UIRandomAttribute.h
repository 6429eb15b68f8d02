#pragma once
// One attribute offer on the match screen: the offer's title, description and icon, an animation
// played when a new offer is shown, and (a button on the same object) taking the offer.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class Image;
class Text;
}  // namespace engine

namespace game {

class CharacterAttributes;
class UIGameplay;

class UIRandomAttribute : public engine::Component {
 public:
  engine::Ref<engine::Text> textTitle;
  engine::Ref<engine::Text> textDescription;
  engine::Ref<engine::Image> icon;
  engine::Ref<engine::Animator> animator;
  std::string animatorStateName;
  engine::Ref<UIGameplay> uiGameplay;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;

  // Shows an offer (nullptr empties the entry).
  void SetAttributes(CharacterAttributes* offer);
  CharacterAttributes* attributes() const { return attributes_; }
  // Takes the shown offer through the match screen.
  void OnClickAddAttribute();

 private:
  CharacterAttributes* attributes_ = nullptr;
  engine::Subscription click_;
};

}  // namespace game
