/*
 * Builds the run-time lookups of the catalogue from its authored lists and answers static queries
 * from the running instance. Awake claims the single instance and indexes maps and rules; Start
 * then indexes the items by hash id, filters them into availability lists and fits the saved
 * loadout to those lists. Each step of Start relies on the one before it, and an indexing error
 * ends the sequence. The static accessors return references to the instance's own containers, or
 * to shared empty ones when there is no instance.
 */
#include "game/data/GameInstance.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/data/GameRuleData.h"
#include "game/data/PlayerSave.h"

namespace game {

void SceneNameField::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD_NAMING(v, sceneName, Scene);
}

void MapSelection::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, mapName);
  ARENA_FIELD(v, scene);
  ARENA_FIELD(v, previewImage);
  ARENA_FIELD(v, availableGameRules);
}

// ------------------------------------------------------------------------- BaseNetworkGameInstance

BaseNetworkGameInstance* BaseNetworkGameInstance::Singleton() {
  return engine::Instance<BaseNetworkGameInstance>();
}

const std::map<std::string, GameRuleData*>& BaseNetworkGameInstance::GameRules() {
  // A static empty map gives the returned reference something lasting to refer to when there is no
  // instance.
  static const std::map<std::string, GameRuleData*> none;
  auto* s = Singleton();
  return s ? s->gameRules_ : none;
}

const std::map<std::string, MapSelection>& BaseNetworkGameInstance::MapListBySceneNames() {
  static const std::map<std::string, MapSelection> none;
  auto* s = Singleton();
  return s ? s->mapListBySceneNames_ : none;
}

std::string BaseNetworkGameInstance::GetMapNameByScene(const std::string& sceneName) {
  const auto& list = MapListBySceneNames();
  auto it = list.find(sceneName);
  return it == list.end() ? sceneName : it->second.mapName;
}

void BaseNetworkGameInstance::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, maps);
}

void BaseNetworkGameInstance::Awake() {
  // A duplicate leaves here with claimed_ still false, which tells both the derived Awake and
  // OnDestroy to do nothing more.
  if (!engine::ClaimSingleInstance<BaseNetworkGameInstance>(this)) return;
  claimed_ = true;
  engine::DontDestroyOnLoad(this);
  SetupMaps();
}

void BaseNetworkGameInstance::OnDestroy() {
  // Only the object that won the claim gives it up, so destroying a duplicate does not release the
  // instance in use.
  if (claimed_) world().ReleaseInstance(typeid(BaseNetworkGameInstance), this);
}

void BaseNetworkGameInstance::SetupMaps() {
  mapListBySceneNames_.clear();
  gameRules_.clear();
  for (const auto& map : maps) {
    for (const auto& rule : map.availableGameRules) {
      if (!rule) continue;
      // Rules are identified by asset name alone: of two different records with one name, the
      // first met is kept and the second is neither initialised nor indexed.
      const std::string& key = rule->name();
      // A rule shared by several maps is initialised once.
      if (gameRules_.count(key)) continue;
      rule->InitData();
      gameRules_.emplace(key, rule.Get());
    }
    // Stores a copy of the map entry. When two maps name the same scene the later one replaces the
    // earlier, while the rules of both stay indexed.
    mapListBySceneNames_[map.scene.sceneName] = map;
  }
}

// ------------------------------------------------------------------------------------ GameInstance

GameInstance* GameInstance::Singleton() {
  return engine::Instance<GameInstance>();
}

namespace {
// A member of the running World's catalogue, or an empty one when there is no catalogue.
template <typename T>
const T& OfInstance(T GameInstance::*member) {
  // One empty container exists per type T, shared by every accessor of that type.
  static const T none;
  auto* s = GameInstance::Singleton();
  return s ? s->*member : none;
}

template <typename T>
T* AvailableAt(const std::vector<T*>& list, int index) {
  // Must come first, since the fallback below reads front(). With three entries, index 2 gives the
  // last, while 3 or -1 gives the first.
  if (list.empty()) return nullptr;
  if (index < 0 || index >= static_cast<int>(list.size())) return list.front();
  return list[static_cast<size_t>(index)];
}

// Adds every record under its hash id; an empty entry or a repeated hash id is an authoring error
// that stops the indexing.
template <typename T, typename Before>
bool IndexStrict(const char* kind, const std::vector<engine::AssetRef<T>>& records, ItemIndex<T>& index,
                 Before before) {
  // Starts from nothing, but a failure does not roll back: if entry 2 is refused, entries 0 and 1
  // remain in the index.
  index.Clear();
  for (size_t i = 0; i < records.size(); ++i) {
    T* record = records[i].Get();
    if (!record) {
      engine::Log::Error("[GameInstance] {} entry {} is empty", kind, i);
      return false;
    }
    const int32_t key = record->GetHashId();
    if (index.Contains(key)) {
      engine::Log::Error("[GameInstance] {} entry {} ({}) has the hash id {} of {}", kind, i, record->name(),
                         key, index.Find(key)->name());
      return false;
    }
    // Runs only after both checks have passed, so a refused record is never prepared.
    before(*record);
    index.Set(key, record);
  }
  return true;
}

// Positions in `out` count only unlocked records: with A, a locked B and C, C sits at 1 here
// although it is at 2 in `records`. An index for one list must not be used on the other.
template <typename T>
void RebuildAvailable(const std::vector<engine::AssetRef<T>>& records, std::vector<T*>& out) {
  out.clear();
  for (const auto& r : records)
    if (r && r->IsUnlock()) out.push_back(r.Get());
}
}  // namespace

const ItemIndex<HeadData>& GameInstance::Heads() {
  return OfInstance(&GameInstance::heads_);
}
const ItemIndex<CharacterData>& GameInstance::Characters() {
  return OfInstance(&GameInstance::characters_);
}
const ItemIndex<WeaponData>& GameInstance::Weapons() {
  return OfInstance(&GameInstance::weapons_);
}
const ItemIndex<CustomEquipmentData>& GameInstance::CustomEquipments() {
  return OfInstance(&GameInstance::customEquipments_);
}
const std::vector<HeadData*>& GameInstance::AvailableHeads() {
  return OfInstance(&GameInstance::availableHeads_);
}
const std::vector<CharacterData*>& GameInstance::AvailableCharacters() {
  return OfInstance(&GameInstance::availableCharacters_);
}
const std::vector<WeaponData*>& GameInstance::AvailableWeapons() {
  return OfInstance(&GameInstance::availableWeapons_);
}
const std::vector<CustomEquipmentData*>& GameInstance::AvailableCustomEquipments() {
  return OfInstance(&GameInstance::availableCustomEquipments_);
}

HeadData* GameInstance::GetHead(int32_t key) {
  return Heads().Find(key);
}
CharacterData* GameInstance::GetCharacter(int32_t key) {
  return Characters().Find(key);
}
WeaponData* GameInstance::GetWeapon(int32_t key) {
  return Weapons().Find(key);
}
CustomEquipmentData* GameInstance::GetCustomEquipment(int32_t key) {
  return CustomEquipments().Find(key);
}
HeadData* GameInstance::GetAvailableHead(int index) {
  return AvailableAt(AvailableHeads(), index);
}
CharacterData* GameInstance::GetAvailableCharacter(int index) {
  return AvailableAt(AvailableCharacters(), index);
}
WeaponData* GameInstance::GetAvailableWeapon(int index) {
  return AvailableAt(AvailableWeapons(), index);
}
CustomEquipmentData* GameInstance::GetAvailableCustomEquipment(int index) {
  return AvailableAt(AvailableCustomEquipments(), index);
}

void GameInstance::VisitFields(engine::FieldVisitor& v) {
  BaseNetworkGameInstance::VisitFields(v);
  ARENA_FIELD(v, characterTemplate);
  ARENA_FIELD(v, botTemplate);
  ARENA_FIELD(v, characters);
  ARENA_FIELD(v, heads);
  ARENA_FIELD(v, weapons);
  ARENA_FIELD(v, customEquipments);
  ARENA_FIELD(v, bots);
  ARENA_FIELD(v, characterLayer);
  ARENA_FIELD(v, watchAdsRespawnPlacement);
}

void GameInstance::Awake() {
  // The base must run first because it makes the claim that claimed() reports. A duplicate returns
  // before it can touch the physics settings.
  BaseNetworkGameInstance::Awake();
  if (!claimed()) return;
  if (!engine::ClaimSingleInstance<GameInstance>(this)) return;
  engine::DontDestroyOnLoad(this);
  // Characters never collide with each other.
  world().Service<engine::PhysicsWorld>().IgnoreLayerCollision(characterLayer, characterLayer, true);
}

void GameInstance::Start() {
  // A duplicate may still receive Start, and must not index items or rewrite the save.
  if (Singleton() != this) return;
  indexed_ = IndexItems();
  // Leaving here keeps the availability lists unbuilt and the player's save untouched; repairing
  // against empty lists would wipe the saved weapons.
  if (!indexed_) return;
  UpdateAvailableItems();
  RepairSave();
}

bool GameInstance::IndexItems() {
  auto none = [](auto&) {};
  // The first failing kind stops the rest, so an error in heads leaves characters, weapons and
  // custom equipment unindexed.
  if (!IndexStrict("heads", heads, heads_, none)) return false;
  if (!IndexStrict("characters", characters, characters_, none)) return false;
  if (!IndexStrict("weapons", weapons, weapons_, [](WeaponData& w) { w.SetupAnimations(); })) return false;
  // Custom equipment tolerates repeated ids: the later piece replaces the earlier in place.
  customEquipments_.Clear();
  for (const auto& piece : customEquipments)
    if (piece) customEquipments_.Set(piece->GetHashId(), piece.Get());
  return true;
}

// Works from the authored lists, not the hash indexes, and does not check the save again;
// RepairSave runs only from Start.
void GameInstance::UpdateAvailableItems() {
  RebuildAvailable(heads, availableHeads_);
  RebuildAvailable(characters, availableCharacters_);
  RebuildAvailable(weapons, availableWeapons_);
  RebuildAvailable(customEquipments, availableCustomEquipments_);
}

std::vector<ItemData*> GameInstance::GetAllItems() const {
  std::vector<ItemData*> all;
  // Reads the authored lists directly, so locked items are included and the result does not depend
  // on indexing having succeeded. Empty entries are skipped.
  auto add = [&all](const auto& list) {
    for (const auto& r : list)
      if (r) all.push_back(r.Get());
  };
  add(characters);
  add(heads);
  add(weapons);
  add(customEquipments);
  return all;
}

// Saved choices are positions in the availability lists, so those lists must be current before
// this runs.
void GameInstance::RepairSave() {
  const int headCount = static_cast<int>(availableHeads_.size());
  const int head = PlayerSave::GetHead();
  // With three available heads, a saved 0 to 2 is kept and a saved 3 becomes 0. An empty list also
  // gives 0, which GetAvailableHead answers with nullptr.
  if (head < 0 || head >= headCount) PlayerSave::SetHead(0);
  const int characterCount = static_cast<int>(availableCharacters_.size());
  const int character = PlayerSave::GetCharacter();
  if (character < 0 || character >= characterCount) PlayerSave::SetCharacter(0);

  const auto saved = PlayerSave::GetWeapons();
  // Equip position to index in availableWeapons_. try_emplace never overwrites, which is what
  // makes the first entry win: if entries 4 and then 2 both name weapons for position 1, the
  // result is 1 -> 4.
  std::map<int, int> repaired;
  const int weaponCount = static_cast<int>(availableWeapons_.size());
  if (saved.empty()) {
    // A new player's default loadout: the first available weapon of each equip position.
    for (int i = 0; i < weaponCount; ++i)
      repaired.try_emplace(availableWeapons_[static_cast<size_t>(i)]->equipPosition, i);
  } else {
    // The saved key is not trusted: the weapon's own equip position counts, the first entry wins.
    for (const auto& [position, index] : saved) {
      // Checked before the lookup below, which has no bounds check of its own.
      if (index < 0 || index >= weaponCount) continue;
      repaired.try_emplace(availableWeapons_[static_cast<size_t>(index)]->equipPosition, index);
    }
  }
  PlayerSave::SetWeapons(repaired);
}

ARENA_REGISTER_COMPONENT(BaseNetworkGameInstance);
ARENA_REGISTER_COMPONENT(GameInstance);

}  // namespace game
