#pragma once
// GameplayManager: the match's book of rules for characters, one per match scene (the single instance
// of its World). It holds the base values and caps of character stats, the level, experience, score
// and currency curves, the respawn and invincibility times and the attribute offers; answers whether a
// character may attack, be damaged or respawn; and gives characters their spawn positions. It is its
// World's gameplay rules for the characters while it lives. Its networked view always has view id
// 998, so every member addresses the same manager.
//
// Permissions follow the network game manager: once it reports the match ended nobody attacks or
// respawns, and in a team rule team mates never hurt each other (also after the end). Without a
// network game manager everything is allowed.
#include <map>
#include <string>
#include <vector>

#include "engine/content/AssetRef.h"
#include "engine/core/Ref.h"
#include "engine/network/NetworkCallbacks.h"
#include "game/character/GameplaySettings.h"
#include "game/character/IGameplayRules.h"
#include "game/data/CharacterAttributes.h"

namespace engine {
class NetworkView;
}

namespace game {

class BaseNetworkGameCharacter;
class SpawnArea;

class GameplayManager : public engine::NetworkCallbacks, public GameplaySettings, public IGameplayRules {
 public:
  static constexpr int32_t UNIQUE_VIEW_ID = 998;
  // Turns a move-speed value into world units per second.
  static constexpr float REAL_MOVE_SPEED_RATE = 0.1f;

  std::vector<engine::AssetRef<CharacterAttributes>> availableAttributes;
  std::vector<engine::Ref<SpawnArea>> characterSpawnAreas;
  std::vector<engine::Ref<SpawnArea>> characterSpawnAreasForTeamA;
  std::vector<engine::Ref<SpawnArea>> characterSpawnAreasForTeamB;

  static GameplayManager* Singleton();

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  // The offers of this match by asset name (a later offer of the same name replaces the earlier).
  const std::map<std::string, CharacterAttributes*>& attributes() const { return attributes_; }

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

 private:
  bool MatchEnded() const;
  bool claimed_ = false;
  std::map<std::string, CharacterAttributes*> attributes_;
  engine::Ref<engine::NetworkView> networkView_;
};

}  // namespace game
