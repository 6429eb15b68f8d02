#pragma once
// Connection statistics, every frame: the region, the ping, the players on the service, in rooms and on
// the master server, and the number of rooms, each through its authored format ("{0}" is the value;
// numbers have grouped thousands). Without a connection the region text says so and the ping is blank.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

class UINetworkStats : public engine::Component {
 public:
  engine::Ref<engine::Text> textRegion;
  std::string formatRegion = "Connected to {0}";
  std::string notConnected = "Not connected";  // the region text while there is no connection
  engine::Ref<engine::Text> textPing;
  std::string formatPing = "{0} ms";
  engine::Ref<engine::Text> textCountOfPlayers;
  std::string formatCountOfPlayers = "<color=green>ONLINE :</color> {0}";
  engine::Ref<engine::Text> textCountOfPlayersInRooms;
  std::string formatCountOfPlayersInRooms = "<color=green>ONLINE :</color> {0}";
  engine::Ref<engine::Text> textCountOfPlayersOnMaster;
  std::string formatCountOfPlayersOnMaster = "<color=green>ONLINE :</color> {0}";
  engine::Ref<engine::Text> textCountOfRooms;
  std::string formatCountOfRooms = "<color=green>ROOM :</color> {0}";

  void VisitFields(engine::FieldVisitor& v) override;
  void Update() override;
};

}  // namespace game
