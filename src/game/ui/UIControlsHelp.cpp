/*
 * Decides in Start whether the help card opens, using an integer preference that Hide sets to 1.
 * The started_ flag separates hides before Start, which store nothing, from later ones, which
 * record the help as seen.
 */
#include "game/ui/UIControlsHelp.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Preferences.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIControlsHelp);

void UIControlsHelp::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, seenKey);
  ARENA_FIELD(v, keysPage);
  ARENA_FIELD(v, touchPage);
}

bool UIControlsHelp::Seen() {
  // A missing key reads as 0, so a new profile counts as not having seen the help.
  return world().Service<engine::Preferences>().GetInt(seenKey, 0) != 0;
}

// The seen branch calls UIBase::Hide directly, which bypasses the preference handling in this
// class's own Hide.
void UIControlsHelp::Start() {
  started_ = true;
  if (Seen())
    UIBase::Hide();
  else
    Show();
}

void UIControlsHelp::Show() {
  const bool mobile = world().Service<engine::Platform>().mobile;
  if (engine::GameObject* keys = keysPage.Get()) keys->SetActive(!mobile);
  if (engine::GameObject* touch = touchPage.Get()) touch->SetActive(mobile);
  UIBase::Show();
}

void UIControlsHelp::Hide() {
  UIBase::Hide();
  // A hide before the match screen started is the template's own, not the player's choice.
  if (!started_ || Seen()) return;
  world().Service<engine::Preferences>().SetInt(seenKey, 1);
  engine::Log::Info("[UIControlsHelp] the controls help was closed; later matches start without it");
}

}  // namespace game
