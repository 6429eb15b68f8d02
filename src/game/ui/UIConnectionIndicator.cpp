/*
 * Polls the connection state and mirrors it in the active flag of a badge object. Create builds
 * the badge and its label below the parent but puts the component on the parent itself, so that
 * hiding the badge does not switch off the component that must show it again.
 */
#include "game/ui/UIConnectionIndicator.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/network/NetworkService.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/network/SimpleNetworkManager.h"
#include "game/ui/UIThemed.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIConnectionIndicator);

void UIConnectionIndicator::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, badge);
  ARENA_FIELD(v, label);
  ARENA_FIELD(v, reconnectingText);
}

UIConnectionIndicator* UIConnectionIndicator::Create(engine::GameObject& parent) {
  engine::World& w = parent.world();
  engine::GameObject* chip = w.CreateObject("ConnectionIndicator", &parent);
  auto* rt = chip->AddComponent<engine::RectTransform>();
  // Anchor and pivot both sit at the middle of the top edge, where y is 1, so the offset of -12
  // leaves a gap of 12 units above a badge of 220 by 36.
  rt->anchorMin = rt->anchorMax = engine::Vec2(0.5f, 1);
  rt->pivot = engine::Vec2(0.5f, 1);
  rt->sizeDelta = engine::Vec2(220, 36);
  rt->anchoredPosition = engine::Vec2(0, -12);
  // Neither the image nor the text takes pointer hits, so the badge does not block controls
  // beneath it.
  chip->AddComponent<engine::Image>()->raycastTarget = false;
  chip->AddComponent<UIThemed>()->Apply("chip");

  engine::GameObject* caption = w.CreateObject("Label", chip);
  caption->AddComponent<engine::RectTransform>()->Stretch();
  auto* text = caption->AddComponent<engine::Text>();
  text->alignment = engine::TextAnchor::MiddleCenter;
  text->wrap = false;
  text->raycastTarget = false;
  caption->AddComponent<UIThemed>()->Apply("text.caption");

  auto* indicator = parent.AddComponent<UIConnectionIndicator>();
  indicator->badge = engine::Ref<engine::GameObject>(chip);
  indicator->label = engine::Ref<engine::Text>(text);
  chip->SetActive(false);
  return indicator;
}

// A room manager has the last word: its answer is returned even when it is false, and the network
// service is asked only if there is no manager. With neither, the result is false.
bool UIConnectionIndicator::IsReconnecting() const {
  if (const SimpleNetworkManager* manager = world().Instance<SimpleNetworkManager>())
    return manager->isReconnecting();
  const auto* service = world().FindService<engine::NetworkService>();
  return service && service->IsReconnecting();
}

bool UIConnectionIndicator::Showing() const {
  const engine::GameObject* b = badge.Get();
  return b && b->activeSelf();
}

// Applies the current state at once instead of leaving the badge as it was set up until the first
// regular update.
void UIConnectionIndicator::Start() {
  Update();
}

void UIConnectionIndicator::Update() {
  engine::GameObject* b = badge.Get();
  if (!b) return;
  const bool show = IsReconnecting();
  if (show) {
    // The text and the active flag are written only when they differ, so a steady state changes
    // nothing from frame to frame.
    if (engine::Text* t = label.Get(); t && t->text != reconnectingText) t->text = reconnectingText;
  }
  if (b->activeSelf() != show) b->SetActive(show);
}

}  // namespace game
