/*
 * Turns a click into leaving the menu for a scene chosen by the entry kind. The target is resolved
 * and checked first; only then is the profile saved and either an offline match started or the
 * scene loaded. The map picker shares mapIndex with that path, so the map named on the label is
 * the one a click starts.
 */
#include "game/ui/UIPlayButton.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/OfflineMatch.h"
#include "game/data/GameInstance.h"
#include "game/data/GameRuleData.h"
#include "game/ui/UIMainMenu.h"
#include "game/ui/UIMessageDialog.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIPlayButton);

void UIPlayButton::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, entry);
  ARENA_FIELD(v, mapIndex);
  ARENA_FIELD(v, lobbyScene);
  ARENA_FIELD(v, screenScene);
  ARENA_FIELD(v, messageDialog);
  ARENA_FIELD(v, uiMainMenu);
  ARENA_FIELD(v, previousMapButton);
  ARENA_FIELD(v, nextMapButton);
  ARENA_FIELD(v, textMapName);
}

void UIPlayButton::Awake() {
  if (auto* b = GetComponent<engine::Button>()) click_ = b->onClick.Subscribe([this] { OnClick(); });
}

void UIPlayButton::Start() {
  // The scene is searched only when no menu was assigned, so an authored reference wins.
  if (!uiMainMenu) uiMainMenu = world().FindObjectOfType<UIMainMenu>();
  if (engine::Button* b = previousMapButton.Get()) previous_ = b->onClick.Subscribe([this] { StepMap(-1); });
  if (engine::Button* b = nextMapButton.Get()) next_ = b->onClick.Subscribe([this] { StepMap(1); });
  // A picker comes back on the map last picked; a stored position the catalogue no longer has reads as
  // the first map.
  if (previousMapButton || nextMapButton) {
    GameInstance* catalogue = GameInstance::Singleton();
    // The authored mapIndex is the default for a missing key, and it also stays in place when the
    // stored value fails the range check below.
    const int stored = world().Service<engine::Preferences>().GetInt(PICKED_MAP_KEY, mapIndex);
    if (catalogue && stored >= 0 && stored < static_cast<int>(catalogue->maps.size())) mapIndex = stored;
  }
  ShowMap();
}

// Does nothing without a catalogue or with an empty one, which also keeps the modulo below from
// dividing by zero. The new pick is stored at once, not on leaving the menu.
void UIPlayButton::StepMap(int delta) {
  GameInstance* catalogue = GameInstance::Singleton();
  const int count = catalogue ? static_cast<int>(catalogue->maps.size()) : 0;
  if (count == 0) return;
  // C++ gives a negative remainder for a negative operand, so count is added before the second
  // modulo. With 3 maps, stepping -1 from 0 gives -1, then 2, and stays 2; stepping +1 from 2
  // gives 0.
  mapIndex = ((mapIndex + delta) % count + count) % count;
  world().Service<engine::Preferences>().SetInt(PICKED_MAP_KEY, mapIndex);
  ShowMap();
}

std::string UIPlayButton::MapTitle() const {
  GameInstance* catalogue = GameInstance::Singleton();
  if (!catalogue || mapIndex < 0 || mapIndex >= static_cast<int>(catalogue->maps.size())) return {};
  const MapSelection& map = catalogue->maps[static_cast<size_t>(mapIndex)];
  // Only the first rule that is set gets named; its asset name stands in for an empty title. A map
  // with no rule set shows its own name alone.
  for (const auto& rule : map.availableGameRules)
    if (rule) return map.mapName + " - " + (rule->title.empty() ? rule->name() : rule->title);
  return map.mapName;
}

void UIPlayButton::ShowMap() {
  if (engine::Text* t = textMapName.Get()) t->text = MapTitle();
}

std::string UIPlayButton::TargetScene() const {
  if (entry == PlayEntry::Lobby) return lobbyScene;
  if (entry == PlayEntry::Screen) return screenScene;
  GameInstance* catalogue = GameInstance::Singleton();
  // mapIndex can come from authored data as well as from the picker, so it is checked here before
  // indexing. The empty result makes OnClick report instead of load.
  if (!catalogue || mapIndex < 0 || mapIndex >= static_cast<int>(catalogue->maps.size())) return {};
  return catalogue->maps[static_cast<size_t>(mapIndex)].scene.sceneName;
}

void UIPlayButton::OnClick() {
  const std::string scene = TargetScene();
  // Checked before saving or loading, so a refused click leaves the menu and the profile as they
  // were. The message names the scene only when there is a name to show.
  if (scene.empty() || !world().HasScene(scene)) {
    const std::string what = entry == PlayEntry::Lobby    ? "Online play"
                             : entry == PlayEntry::Screen ? "That screen"
                                                          : "Offline play";
    const std::string message = what + " is not available in this build yet" +
                                (scene.empty() ? std::string(".") : " (no scene \"" + scene + "\").");
    engine::Log::Warning("[UIPlayButton] {}", message);
    if (UIMessageDialog* d = messageDialog.Get()) d->Show(message);
    return;
  }
  if (UIMainMenu* menu = uiMainMenu.Get()) menu->OnClickSaveData();
  if (entry == PlayEntry::Offline) {
    // The same start as the command line's --offline: the map's first rule with its own bots, in an
    // offline room whose creation loads the map.
    const OfflineMatchChoice choice = ChooseOfflineMatch(scene, "");
    // The start is attempted only when the choice is ok, so a failure with an ok choice comes from
    // the start itself, and the message tells the two cases apart. An offline entry returns below
    // either way and never reaches LoadScene.
    if (!choice.ok() || !StartOfflineMatch(world(), choice, -1)) {
      const std::string message =
          "Offline play cannot start: " + (choice.ok() ? "no match manager." : choice.error);
      engine::Log::Warning("[UIPlayButton] {}", message);
      if (UIMessageDialog* d = messageDialog.Get()) d->Show(message);
    }
    return;
  }
  world().LoadScene(scene);
}

}  // namespace game
