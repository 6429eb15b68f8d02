#pragma once
// The menu's ways out: offline play against bots on a map of the catalogue, the online lobby, or
// another screen of the game (the touch controls' layout). Before leaving it saves the profile (the name goes
// to the networking service). A scene that this build does not have is reported in the message dialog instead
// of loading nothing.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace game {

class UIMainMenu;
class UIMessageDialog;

ARENA_ENUM(PlayEntry, Offline, Lobby, Screen)

class UIPlayButton : public engine::Component {
 public:
  PlayEntry entry = PlayEntry::Offline;
  int mapIndex = 0;                  // Offline: which of the catalogue's maps
  std::string lobbyScene = "Lobby";  // Lobby: the scene of the lobby screens
  std::string screenScene;           // Screen: the scene of that screen
  engine::Ref<UIMessageDialog> messageDialog;
  engine::Ref<UIMainMenu> uiMainMenu;  // default: the one in the scene

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  void OnClick();
  // The scene this entry leads to ("" when the catalogue has no such map).
  std::string TargetScene() const;

 private:
  engine::Subscription click_;
};

}  // namespace game
