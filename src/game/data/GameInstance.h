#pragma once
// The catalogue: the one component that knows every authored item, bot, map and game rule. It sits in
// the first scene, makes itself the single instance of its runtime, survives every scene load, indexes
// the records by hash id, builds the lists of items the local player may use and repairs the saved
// loadout against them.
//
// BaseNetworkGameInstance holds the maps and the rule index; GameInstance adds the item and bot
// records. The static accessors answer for the running World's instance (none before it exists).
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/AssetRef.h"
#include "engine/content/TemplateRef.h"
#include "engine/content/TextureRef.h"
#include "engine/core/Component.h"
#include "game/data/BotData.h"
#include "game/data/ItemData.h"
#include "game/data/WeaponData.h"

namespace game {

class GameRuleData;

struct SceneNameField {
  std::string sceneName;
  void VisitFields(engine::FieldVisitor& v);
};

struct MapSelection {
  std::string mapName;
  SceneNameField scene;
  engine::TextureRef previewImage;
  std::vector<engine::AssetRef<GameRuleData>> availableGameRules;
  void VisitFields(engine::FieldVisitor& v);
};

// Records by hash id in the order they were added.
template <typename T>
class ItemIndex {
 public:
  void Clear() {
    entries_.clear();
    positions_.clear();
  }
  bool Contains(int32_t key) const { return positions_.count(key) > 0; }
  // A key already present keeps its place and takes the new record.
  void Set(int32_t key, T* record) {
    auto it = positions_.find(key);
    if (it != positions_.end()) {
      entries_[it->second].second = record;
      return;
    }
    positions_.emplace(key, entries_.size());
    entries_.emplace_back(key, record);
  }
  T* Find(int32_t key) const {
    auto it = positions_.find(key);
    return it == positions_.end() ? nullptr : entries_[it->second].second;
  }
  size_t size() const { return entries_.size(); }
  const std::vector<std::pair<int32_t, T*>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<int32_t, T*>> entries_;
  std::unordered_map<int32_t, size_t> positions_;
};

class BaseNetworkGameInstance : public engine::Component {
 public:
  std::vector<MapSelection> maps;

  static BaseNetworkGameInstance* Singleton();
  // Rule asset name -> rule; scene name -> map. Empty before the catalogue exists.
  static const std::map<std::string, GameRuleData*>& GameRules();
  static const std::map<std::string, MapSelection>& MapListBySceneNames();
  // The map's name for a scene, or the scene name itself when no map uses it.
  static std::string GetMapNameByScene(const std::string& sceneName);

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

 protected:
  // False when this object was a duplicate and is being destroyed.
  bool claimed() const { return claimed_; }

 private:
  void SetupMaps();
  bool claimed_ = false;
  std::map<std::string, GameRuleData*> gameRules_;
  std::map<std::string, MapSelection> mapListBySceneNames_;
};

class GameInstance : public BaseNetworkGameInstance {
 public:
  static constexpr int DEFAULT_CHARACTER_LAYER = 8;

  engine::TemplateRef<> characterTemplate;
  engine::TemplateRef<> botTemplate;
  std::vector<engine::AssetRef<CharacterData>> characters;
  std::vector<engine::AssetRef<HeadData>> heads;
  std::vector<engine::AssetRef<WeaponData>> weapons;
  std::vector<engine::AssetRef<CustomEquipmentData>> customEquipments;
  std::vector<BotData> bots;
  int characterLayer = DEFAULT_CHARACTER_LAYER;
  std::string watchAdsRespawnPlacement = "respawnPlacement";

  static GameInstance* Singleton();

  // Every record of a kind by hash id, locked or not.
  static const ItemIndex<HeadData>& Heads();
  static const ItemIndex<CharacterData>& Characters();
  static const ItemIndex<WeaponData>& Weapons();
  static const ItemIndex<CustomEquipmentData>& CustomEquipments();
  // What the local player may use, in authored order.
  static const std::vector<HeadData*>& AvailableHeads();
  static const std::vector<CharacterData*>& AvailableCharacters();
  static const std::vector<WeaponData*>& AvailableWeapons();
  static const std::vector<CustomEquipmentData*>& AvailableCustomEquipments();

  static HeadData* GetHead(int32_t key);
  static CharacterData* GetCharacter(int32_t key);
  static WeaponData* GetWeapon(int32_t key);
  static CustomEquipmentData* GetCustomEquipment(int32_t key);
  // The entry at `index`, the first one when out of range, none when the list is empty.
  static HeadData* GetAvailableHead(int index);
  static CharacterData* GetAvailableCharacter(int index);
  static WeaponData* GetAvailableWeapon(int index);
  static CustomEquipmentData* GetAvailableCustomEquipment(int index);

  // Rebuilds the availability lists from ownership (run again whenever it may have changed).
  void UpdateAvailableItems();
  // Every item: characters, heads, weapons, custom equipment, each in authored order.
  std::vector<ItemData*> GetAllItems() const;
  // True once Start indexed every record without an authoring error.
  bool indexed() const { return indexed_; }

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

 private:
  bool IndexItems();
  void RepairSave();

  bool indexed_ = false;
  ItemIndex<HeadData> heads_;
  ItemIndex<CharacterData> characters_;
  ItemIndex<WeaponData> weapons_;
  ItemIndex<CustomEquipmentData> customEquipments_;
  std::vector<HeadData*> availableHeads_;
  std::vector<CharacterData*> availableCharacters_;
  std::vector<WeaponData*> availableWeapons_;
  std::vector<CustomEquipmentData*> availableCustomEquipments_;
};

}  // namespace game
