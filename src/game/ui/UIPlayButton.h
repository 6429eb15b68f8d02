#pragma once
// The menu's ways out: offline play against bots on a map of the catalogue, the online lobby, or
// another screen of the game (the touch controls' layout). Before leaving it saves the profile (the name goes
// to the networking service). A scene that this build does not have is reported in the message dialog instead
// of loading nothing. An offline entry may carry a map picker: its buttons step through the catalogue's
// maps (wrapping) and its text names the chosen map and the mode it is played in; the pick is stored
// in the profile's preferences, so the menu returns on it after a match and after a restart.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class UIMainMenu;
class UIMessageDialog;

ARENA_ENUM(PlayEntry, Offline, Lobby, Screen)

class UIPlayButton : public engine::Component {
 public:
  static constexpr const char* PICKED_MAP_KEY = "OFFLINE_MAP";

  PlayEntry entry = PlayEntry::Offline;
  int mapIndex = 0;                  // Offline: which of the catalogue's maps
  std::string lobbyScene = "Lobby";  // Lobby: the scene of the lobby screens
  std::string screenScene;           // Screen: the scene of that screen
  engine::Ref<UIMessageDialog> messageDialog;
  engine::Ref<UIMainMenu> uiMainMenu;             // default: the one in the scene
  engine::Ref<engine::Button> previousMapButton;  // optional: the map picker
  engine::Ref<engine::Button> nextMapButton;
  engine::Ref<engine::Text> textMapName;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  void OnClick();
  // Moves the offline choice `delta` maps along the catalogue, wrapping at both ends.
  void StepMap(int delta);
  // "Arena - Deathmatch": the chosen map and its first rule ("" without a catalogue map).
  std::string MapTitle() const;
  // The scene this entry leads to ("" when the catalogue has no such map).
  std::string TargetScene() const;

 private:
  void ShowMap();
  engine::Subscription click_;
  engine::Subscription previous_;
  engine::Subscription next_;
};

}  // namespace game
