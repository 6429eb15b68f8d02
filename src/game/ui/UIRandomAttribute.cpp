/*
 * Shows one attribute offer and passes a click on it to the match screen. SetAttributes stores the
 * offer it displays and OnClickAddAttribute reads that same pointer, so the offer taken is the one
 * on show.
 */
#include "game/ui/UIRandomAttribute.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/CharacterAttributes.h"
#include "game/ui/UIGameplay.h"
#include "game/ui/UIPicture.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIRandomAttribute);

void UIRandomAttribute::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, textTitle);
  ARENA_FIELD(v, textDescription);
  ARENA_FIELD(v, icon);
  ARENA_FIELD(v, animator);
  ARENA_FIELD(v, animatorStateName);
  ARENA_FIELD(v, uiGameplay);
}

void UIRandomAttribute::Awake() {
  if (auto* button = GetComponent<engine::Button>())
    click_ = button->onClick.Subscribe([this] { OnClickAddAttribute(); });
}

// Keeps the plain pointer until the next call, so the offer must stay alive for as long as this
// entry shows it.
void UIRandomAttribute::SetAttributes(CharacterAttributes* offer) {
  attributes_ = offer;
  if (engine::Text* t = textTitle.Get()) t->text = offer ? offer->title : std::string();
  if (engine::Text* t = textDescription.Get()) t->text = offer ? offer->description : std::string();
  if (engine::Image* i = icon.Get()) ShowPicture(*i, offer ? offer->icon.name() : std::string());
  if (offer && !animatorStateName.empty())
    if (engine::Animator* a = animator.Get()) a->Play(animatorStateName);
}

void UIRandomAttribute::OnClickAddAttribute() {
  UIGameplay* screen = uiGameplay.Get();
  // An emptied entry ignores the click, as does one with no match screen assigned.
  if (!attributes_ || !screen) return;
  // Hands over the offer's name, not the pointer; attributes_ is not cleared here.
  screen->AddAttribute(attributes_->name());
}

}  // namespace game
