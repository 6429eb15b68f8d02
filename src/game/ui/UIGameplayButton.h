#pragma once
// A button of the match screens: pressing the Button on the same object runs one of the screens'
// operations (respawn, respawn for an ad, leave the match, the battle-royale drop). The screen is the
// one set, else the one in the scene.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace game {

class UIGameplay;

ARENA_ENUM(GameplayButtonAction, Respawn, WatchAdsRespawn, ExitGame, Spawn)

class UIGameplayButton : public engine::Component {
 public:
  GameplayButtonAction action = GameplayButtonAction::Respawn;
  engine::Ref<UIGameplay> uiGameplay;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnClick();

 private:
  engine::Subscription click_;
};

}  // namespace game
