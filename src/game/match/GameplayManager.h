#pragma once
// GameplayManager: the match's book of rules for characters, one per match scene (the single instance
// of its World). It holds the base values and caps of character stats, the level, experience, score
// and currency curves, the respawn and invincibility times and the attribute offers; answers whether a
// character may attack, be damaged or respawn; gives characters, pickups and power-ups their spawn
// positions; and on the master client fills the map with pickups and power-ups when it starts and puts
// a new one in place whenever one is used up. It is its World's gameplay rules for the characters
// while it lives. Its networked view always has view id 998, so every member addresses the same manager.
//
// Permissions follow the network game manager: once it reports the match ended nobody attacks or
// respawns, and in a team rule team mates never hurt each other (also after the end). Without a
// network game manager everything is allowed.
//
// What a map author sets besides the settings: the spawn areas of characters (all, team A, team B),
// of power-ups and of pickups (each may be empty: the origin is used then), and the spawn tables
// `powerUps` and `pickups` (a template and how many copies the match starts with). Start runs
// OnStartServer on the client that is master then; a client that becomes master later does not.
#include <map>
#include <string>
#include <vector>

#include "engine/content/AssetRef.h"
#include "engine/content/TemplateRef.h"
#include "engine/core/Ref.h"
#include "engine/network/NetworkCallbacks.h"
#include "game/character/GameplaySettings.h"
#include "game/character/IGameplayRules.h"
#include "game/data/CharacterAttributes.h"

namespace engine {
class NetworkView;
class NetworkService;
}  // namespace engine

namespace game {

class BaseNetworkGameCharacter;
class PickupEntity;
class PowerUpEntity;
class SpawnArea;

// One power-up template of a match and how many of it the map starts with.
struct PowerUpSpawnData {
  engine::TemplateRef<PowerUpEntity> powerUpTemplate;
  int amount = 0;
  void VisitFields(engine::FieldVisitor& v);
};

// One pickup template of a match and how many of it the map starts with.
struct PickupSpawnData {
  engine::TemplateRef<PickupEntity> pickupTemplate;
  int amount = 0;
  void VisitFields(engine::FieldVisitor& v);
};

class GameplayManager : public engine::NetworkCallbacks, public GameplaySettings, public IGameplayRules {
 public:
  static constexpr int32_t UNIQUE_VIEW_ID = 998;
  // Turns a move-speed value into world units per second.
  static constexpr float REAL_MOVE_SPEED_RATE = 0.1f;

  std::vector<engine::AssetRef<CharacterAttributes>> availableAttributes;
  std::vector<engine::Ref<SpawnArea>> characterSpawnAreas;
  std::vector<engine::Ref<SpawnArea>> characterSpawnAreasForTeamA;
  std::vector<engine::Ref<SpawnArea>> characterSpawnAreasForTeamB;
  std::vector<engine::Ref<SpawnArea>> powerUpSpawnAreas;
  std::vector<engine::Ref<SpawnArea>> pickupSpawnAreas;
  std::vector<PowerUpSpawnData> powerUps;
  std::vector<PickupSpawnData> pickups;

  static GameplayManager* Singleton();

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The offers of this match by asset name (a later offer of the same name replaces the earlier).
  const std::map<std::string, CharacterAttributes*>& attributes() const { return attributes_; }
  // The spawn tables' templates by name (the first of a name stays).
  const std::map<std::string, engine::TemplateRef<PowerUpEntity>>& powerUpEntities() const {
    return powerUpEntities_;
  }
  const std::map<std::string, engine::TemplateRef<PickupEntity>>& pickupEntities() const {
    return pickupEntities_;
  }

  // Master client: fills the map from the spawn tables, power-ups first.
  virtual void OnStartServer();
  // Master client: one object of the named template at a fresh random position of its areas, owned by
  // the room; nullptr off the master client, for an empty name or a name no template of the table has.
  PowerUpEntity* SpawnPowerUp(const std::string& templateName);
  PickupEntity* SpawnPickup(const std::string& templateName);
  // A random area of the kind asked for a position; the origin without areas.
  engine::Vec3 GetPowerUpSpawnPosition() const;
  engine::Vec3 GetPickupSpawnPosition() const;

  // IGameplayRules.
  const GameplaySettings& Settings() const override { return *this; }
  const CharacterAttributes* FindAttribute(const std::string& name) const override;
  std::vector<std::pair<std::string, int>> AttributeWeights() const override;
  // A random area of the character's team (team A: 1, team B: 2) when that list is not empty, else of
  // characterSpawnAreas; the origin when there is none.
  engine::Vec3 GetCharacterSpawnPosition(const BaseNetworkGameCharacter& character) const override;
  bool CanRespawn(const BaseNetworkGameCharacter& character) const override;
  bool CanAttack(const BaseNetworkGameCharacter& character) const override;
  bool CanReceiveDamage(const BaseNetworkGameCharacter& damageReceiver,
                        const BaseNetworkGameCharacter* attacker) const override;

 protected:
  engine::NetworkService& net() const;
  bool IsMasterClient() const;
  bool MatchEnded() const;
  // Every power-up of the table, then every pickup, `amount` copies each.
  void SpawnTables();
  engine::NetworkView* networkView() const { return networkView_.Get(); }

 private:
  engine::Vec3 RandomAreaPosition(const std::vector<engine::Ref<SpawnArea>>& areas) const;
  engine::GameObject* SpawnRoomObject(const std::string& templateName, const engine::Vec3& position);

  bool claimed_ = false;
  std::map<std::string, CharacterAttributes*> attributes_;
  std::map<std::string, engine::TemplateRef<PowerUpEntity>> powerUpEntities_;
  std::map<std::string, engine::TemplateRef<PickupEntity>> pickupEntities_;
  engine::Ref<engine::NetworkView> networkView_;
};

}  // namespace game
