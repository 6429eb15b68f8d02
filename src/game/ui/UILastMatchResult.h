#pragma once
// UILastMatchResult: the menu's report of the last match: the final rank and a widget for every
// currency and every item the rank earned (the pending match reward, credited by the match reward
// handler right after this screen has read it). Shown by the handler when a reward is pending.
#include "engine/content/TemplateRef.h"
#include "game/ui/UIBase.h"

namespace engine {
class Text;
}

namespace game {

class UIInGameCurrency;
class UIProductData;

class UILastMatchResult : public UIBase {
 public:
  engine::TemplateRef<UIInGameCurrency> uiCurrencyTemplate;
  engine::TemplateRef<UIProductData> uiProductTemplate;
  engine::Ref<engine::GameObject> container;
  engine::Ref<engine::Text> textRank;

  void VisitFields(engine::FieldVisitor& v) override;
  // The handler switches the screen's object on; that shows the pending reward as well.
  void OnEnable() override;
  void Show() override;

 private:
  void Fill();
  bool filling_ = false;
};

}  // namespace game
