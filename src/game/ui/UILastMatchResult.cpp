/*
 * Lists the rank and rewards of the last match as held by MatchRewardHandler. OnEnable and Show
 * both lead to Fill, which empties the container and builds the widgets again, so repeated showing
 * does not pile them up.
 */
#include "game/ui/UILastMatchResult.h"

#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/economy/InGameProductData.h"
#include "game/match/MatchRewardHandler.h"
#include "game/ui/HudText.h"
#include "game/ui/UIInGameCurrency.h"
#include "game/ui/UIProductData.h"

namespace game {

ARENA_REGISTER_COMPONENT(UILastMatchResult);

void UILastMatchResult::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, uiCurrencyTemplate);
  ARENA_FIELD(v, uiProductTemplate);
  ARENA_FIELD(v, container);
  ARENA_FIELD(v, textRank);
}

void UILastMatchResult::OnEnable() {
  // Enabling fills nothing before the screen has awakened or while the last rank is 0; Show fills
  // without these tests.
  if (isAwaken() && MatchRewardHandler::lastMatchRank() > 0) Fill();
}

void UILastMatchResult::Show() {
  UIBase::Show();
  Fill();
}

void UILastMatchResult::Fill() {
  // Showing the root may switch this object on, which fills too: one fill per show.
  if (filling_) return;
  filling_ = true;
  engine::GameObject* parent = container.Get();
  if (parent) {
    // A copy of the child list is walked, because destroying a child may change the original.
    const std::vector<engine::GameObject*> old = parent->transform().children();
    for (engine::GameObject* child : old) world().Destroy(child);
  }
  if (engine::Text* t = textRank.Get()) t->text = HudText::Grouped(MatchRewardHandler::lastMatchRank());
  const AdsReward& reward = MatchRewardHandler::lastMatchReward();
  for (const InGameCurrency& currency : reward.currencies)
    if (UIInGameCurrency* widget = uiCurrencyTemplate.Instantiate(world(), parent)) {
      widget->gameObject().transform().SetLocalScale({1, 1, 1});
      // No refresh call is needed: UIInGameCurrency reads this field in its Update.
      widget->currency = currency;
    }
  for (const auto& item : reward.items) {
    if (!item) continue;
    if (UIProductData* widget = uiProductTemplate.Instantiate(world(), parent)) {
      widget->gameObject().transform().SetLocalScale({1, 1, 1});
      widget->productData = item.Get();
    }
  }
  // Every path past the guard must reach this line; an early return added above would leave the
  // flag set and block all later fills.
  filling_ = false;
}

}  // namespace game
