/*
 * Brings the local player into the match and passes match news to the screen. RpcAddPlayer picks a
 * start point and a template, instantiates the character over the network, then turns the
 * positions kept in PlayerSave into hash ids and sends them through the character's CmdInit. Score
 * tables and kill notices go to whichever gameplay screen the World holds at that moment, and are
 * dropped when there is none.
 */
#include "game/match/GameNetworkManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/character/CharacterEntity.h"
#include "game/data/GameInstance.h"
#include "game/data/PlayerSave.h"
#include "game/match/IGameplayScreen.h"
#include "game/match/IONetworkGameRule.h"
#include "game/network/NetworkViewExt.h"

namespace game {

namespace {
// The hash id of the available record at a saved position; 0 when the position holds none.
template <typename T>
int32_t AvailableHashId(const std::vector<T*>& available, int position) {
  // Saved positions can outlive the list they index: with 3 records, position 2 gives the last
  // one's id, while -1 and 3 give 0.
  if (position < 0 || position >= static_cast<int>(available.size())) return 0;
  return available[static_cast<size_t>(position)]->GetHashId();
}
}  // namespace

GameNetworkManager* GameNetworkManager::Singleton() {
  engine::World* w = engine::World::Current();
  return w ? dynamic_cast<GameNetworkManager*>(w->Instance<SimpleNetworkManager>()) : nullptr;
}

void GameNetworkManager::Awake() {
  SimpleNetworkManager::Awake();
  // Awake also runs on a manager that is not the World's registered instance; that one stops here
  // and leaves the type code alone.
  if (world().Instance<SimpleNetworkManager>() != this) return;
  if (!RegisterCharacterStatsType(net()))
    engine::Log::Error("[GameNetworkManager] custom type code {} is taken: character stats cannot travel",
                       CharacterStats::CUSTOM_TYPE_CODE);
}

void GameNetworkManager::RpcAddPlayer() {
  engine::Vec3 position;
  engine::Quat rotation;
  RandomStartPoint(position, rotation);
  GameInstance* catalogue = GameInstance::Singleton();
  engine::TemplateRef<> characterTemplate =
      catalogue ? catalogue->characterTemplate : engine::TemplateRef<>();
  // The rule's template wins over the catalogue's, so a match can spawn its player even without a
  // catalogue if the rule names one.
  if (auto* rule = dynamic_cast<IONetworkGameRule*>(gameRule());
      rule && !rule->overrideCharacterTemplate.empty())
    characterTemplate = rule->overrideCharacterTemplate;
  if (characterTemplate.empty()) {
    engine::Log::Error("[GameNetworkManager] no character template to spawn the player with");
    return;
  }
  engine::GameObject* object = net().Instantiate(characterTemplate.name(), position, rotation);
  CharacterEntity* character = object ? object->GetComponent<CharacterEntity>() : nullptr;
  if (!character) {
    if (object)
      engine::Log::Error("[GameNetworkManager] \"{}\" has no CharacterEntity", characterTemplate.name());
    return;
  }
  std::vector<int32_t> weapons;
  // Only ids are sent, not the equip position. A saved index without a record yields 0 and is
  // skipped, so the list may be shorter than the save.
  for (const auto& [equipPosition, index] : PlayerSave::GetWeapons())
    if (int32_t id = AvailableHashId(GameInstance::AvailableWeapons(), index)) weapons.push_back(id);
  std::vector<int32_t> equipments;
  for (const auto& [container, index] : PlayerSave::GetCustomEquipments())
    if (int32_t id = AvailableHashId(GameInstance::AvailableCustomEquipments(), index))
      equipments.push_back(id);
  // Unlike weapons and equipments, head and body are sent even when they are 0, because CmdInit
  // takes them as fixed arguments.
  const int32_t head = AvailableHashId(GameInstance::AvailableHeads(), PlayerSave::GetHead());
  const int32_t body = AvailableHashId(GameInstance::AvailableCharacters(), PlayerSave::GetCharacter());
  character->CmdInit(head, body, weapons, equipments, "");
}

void GameNetworkManager::UpdateScores(const std::vector<NetworkGameScore>& scores) {
  if (IGameplayScreen* screen = world().FindObjectOfType<IGameplayScreen>(true))
    screen->UpdateRankings(scores);
}

void GameNetworkManager::KillNotify(const std::string& killerName, const std::string& victimName,
                                    const std::string& weaponId) {
  if (IGameplayScreen* screen = world().FindObjectOfType<IGameplayScreen>(true))
    screen->KillNotify(killerName, victimName, weaponId);
}

ARENA_REGISTER_COMPONENT(GameNetworkManager);

}  // namespace game
