/*
 * Fills the room dialog from the offered maps and turns its fields into calls on the room manager.
 * The choices cascade: a map rebuilds gameRules and the rule drop-down, and a rule resets the
 * limit fields, so a change higher up replaces what was entered below it. Drop-down choices are
 * looked up again by caption. Number fields are corrected while they are edited and parsed once
 * more when the choices are applied. isForUpdate separates the two uses: the create handlers
 * refuse to run while it is true, the update handler while it is false.
 */
#include "game/ui/UIGameCreate.h"

#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "game/data/GameRuleData.h"
#include "game/match/BaseNetworkGameManager.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/network/SimpleNetworkManager.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIGameCreate);

namespace {

// Accepts a text only if all of it is one integer: "12" gives 12, while "12a" stops at the "a" and
// gives nullopt. An empty text and a number too large for 64 bits also give nullopt.
std::optional<int64_t> ReadInteger(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Gives an empty string when the drop-down is missing or its value points outside the options, as
// value 0 does in an empty list.
std::string Caption(const engine::Dropdown* dropdown) {
  if (!dropdown || dropdown->value < 0 || dropdown->value >= static_cast<int>(dropdown->options.size()))
    return {};
  return dropdown->options[static_cast<size_t>(dropdown->value)].text;
}

void SetField(engine::InputField* field, const std::string& text) {
  if (field) field->SetTextWithoutNotify(text);
}

}  // namespace

void UIGameCreate::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, defaultRoomName);
  ARENA_FIELD(v, maxPlayerCustomizable);
  ARENA_FIELD(v, maxPlayerMustBeEvenNumber);
  ARENA_FIELD(v, inputRoomName);
  ARENA_FIELD(v, inputRoomPassword);
  ARENA_FIELD(v, inputMaxPlayer);
  ARENA_FIELD(v, inputBotCount);
  ARENA_FIELD(v, containerBotCount);
  ARENA_FIELD(v, inputMatchTime);
  ARENA_FIELD(v, containerMatchTime);
  ARENA_FIELD(v, inputMatchKill);
  ARENA_FIELD(v, containerMatchKill);
  ARENA_FIELD(v, inputMatchScore);
  ARENA_FIELD(v, containerMatchScore);
  ARENA_FIELD(v, previewImage);
  ARENA_FIELD(v, maps);
  ARENA_FIELD(v, mapList);
  ARENA_FIELD(v, gameRuleList);
  ARENA_FIELD(v, createUiObjects);
  ARENA_FIELD(v, updateUiObjects);
}

void UIGameCreate::Awake() {
  UIBase::Awake();
  // Emptied first, so that a repeated Awake does not pile up a second set of handlers here.
  subscriptions_.clear();
  if (engine::Dropdown* d = mapList.Get())
    subscriptions_.push_back(d->onValueChanged.Subscribe([this](int) { OnMapListChange(); }));
  if (engine::Dropdown* d = gameRuleList.Get())
    subscriptions_.push_back(d->onValueChanged.Subscribe([this](int) { OnGameRuleListChange(); }));
  if (engine::InputField* f = inputMaxPlayer.Get()) {
    f->contentType = engine::InputContentType::IntegerNumber;
    // While typing, an empty field is left for the next digit; ending the edit settles it.
    subscriptions_.push_back(f->onValueChanged.Subscribe([this, f](const std::string& text) {
      // An empty text normalises to the maximum, so without this test deleting the last digit
      // would fill the field again at once.
      if (!text.empty()) Normalize(f);
    }));
    subscriptions_.push_back(f->onEndEdit.Subscribe([this, f](const std::string&) { Normalize(f); }));
  }
  for (engine::InputField* f :
       {inputBotCount.Get(), inputMatchTime.Get(), inputMatchKill.Get(), inputMatchScore.Get()}) {
    if (!f) continue;
    f->contentType = engine::InputContentType::IntegerNumber;
    // Puts "0" in place of a text that is no 32-bit integer. During editing an empty text and a
    // lone "-" are let through as the start of a number; when the edit ends they become "0" as
    // well.
    auto reset = [f](const std::string& text, bool editing) {
      if (editing && (text.empty() || text == "-")) return;
      // The first test must stay first: the two comparisons are meaningful only for a text that
      // could be read. "2147483648" reads as 64 bits but is above INT32_MAX, so it becomes "0".
      if (!ReadInteger(text) || ReadInteger(text) > INT32_MAX || ReadInteger(text) < INT32_MIN)
        f->SetTextWithoutNotify("0");
    };
    subscriptions_.push_back(f->onValueChanged.Subscribe([reset](const std::string& t) { reset(t, true); }));
    subscriptions_.push_back(f->onEndEdit.Subscribe([reset](const std::string& t) { reset(t, false); }));
  }
}

void UIGameCreate::Start() {
  BaseNetworkGameInstance* catalogue = world().Instance<BaseNetworkGameInstance>();
  // A catalogue that already has maps is left alone, so these maps only seed an empty one.
  if (catalogue && catalogue->maps.empty() && !maps.empty()) catalogue->maps = maps;
}

// The pointers lead into the catalogue's or the dialog's own vector and are valid only until that
// vector changes, so callers fetch them anew. The source order is kept, which lets a position in
// the result serve as the index in the map drop-down.
std::vector<const MapSelection*> UIGameCreate::OfferedMaps() const {
  const BaseNetworkGameInstance* catalogue = world().Instance<BaseNetworkGameInstance>();
  const std::vector<MapSelection>& source = catalogue && !catalogue->maps.empty() ? catalogue->maps : maps;
  std::vector<const MapSelection*> out;
  for (const MapSelection& map : source)
    if (map.scene.sceneName != EXCLUDED_SCENE) out.push_back(&map);
  return out;
}

uint8_t UIGameCreate::NormalizeMaxPlayer(const std::string& text) const {
  const std::optional<int64_t> typed = ReadInteger(text);
  // Anything unreadable or out of range becomes the maximum, not the nearest bound: with a maximum
  // of 32, "40", "-5" and an empty text all give 32.
  int64_t value =
      !typed || *typed < 0 || *typed > 255 || *typed > maxPlayerCustomizable ? maxPlayerCustomizable : *typed;
  if (value == 0) value = 1;
  // Clearing the lowest bit rounds an odd count down: 7 becomes 6.
  if (maxPlayerMustBeEvenNumber && value % 2 == 1) value &= ~int64_t{1};
  return static_cast<uint8_t>(value);
}

// Compares the text, not the number, so "007" is rewritten as "7". The field must not be null. The
// silent setter keeps the correction from calling the change handler that led here.
void UIGameCreate::Normalize(engine::InputField* field) {
  const std::string shown = std::to_string(NormalizeMaxPlayer(field->text));
  if (field->text != shown) field->SetTextWithoutNotify(shown);
}

// Searches gameRules, which OnMapListChange fills, so a map must have been chosen first. If two
// rules share a title, the first is returned.
GameRuleData* UIGameCreate::SelectedRule() const {
  const std::string title = Caption(gameRuleList.Get());
  for (GameRuleData* rule : gameRules)
    if (rule && rule->title == title) return rule;
  return nullptr;
}

void UIGameCreate::Show() {
  UIBase::Show();
  SetupUIs();
  // Undoes an earlier ShowForUpdate, so the create buttons work again.
  isForUpdate = false;
}

void UIGameCreate::SetupUIs() {
  if (engine::Dropdown* d = mapList.Get()) {
    d->ClearOptions();
    std::vector<std::string> names;
    for (const MapSelection* map : OfferedMaps()) names.push_back(map->mapName);
    d->AddOptions(names);
    d->SetValueWithoutNotify(0);
  }
  SetField(inputRoomName.Get(), defaultRoomName);
  SetField(inputRoomPassword.Get(), "");
  if (engine::InputField* f = inputMaxPlayer.Get()) {
    f->contentType = engine::InputContentType::IntegerNumber;
    f->SetTextWithoutNotify(std::to_string(maxPlayerCustomizable));
    // Needed even for the default: a maximum of 31 with even numbers required is shown as 30.
    Normalize(f);
  }
  // The drop-down was set silently, so its handler is called by hand to bring the preview, the
  // rules and the limits in line with the first map.
  OnMapListChange();
  ShowObjects(true);
}

void UIGameCreate::ShowObjects(bool creating) {
  for (auto& o : createUiObjects)
    if (o) o->SetActive(creating);
  for (auto& o : updateUiObjects)
    if (o) o->SetActive(!creating);
}

// Applies the chosen map. If the caption matches no offered map, it logs an error and leaves the
// previous rules and preview in place.
void UIGameCreate::OnMapListChange() {
  const std::string name = Caption(mapList.Get());
  const MapSelection* selected = nullptr;
  for (const MapSelection* map : OfferedMaps())
    if (map->mapName == name) selected = map;
  if (!selected) {
    engine::Log::Error("Invalid map selection");
    return;
  }
  // The scene is handed over as soon as a map is chosen; UpdateNetworkManager does not pass it on.
  if (auto* manager = world().Instance<SimpleNetworkManager>())
    manager->SetRoomOnlineScene(selected->scene.sceneName);
  if (engine::Image* image = previewImage.Get()) image->texture = selected->previewImage;
  gameRules.clear();
  // Empty references are dropped here, so gameRules holds no null and its indices equal those of
  // the rule drop-down filled below.
  for (const auto& rule : selected->availableGameRules)
    if (GameRuleData* r = rule.Get()) gameRules.push_back(r);
  if (engine::Dropdown* d = gameRuleList.Get()) {
    d->ClearOptions();
    std::vector<std::string> titles;
    for (GameRuleData* rule : gameRules) titles.push_back(rule->title);
    d->AddOptions(titles);
    d->SetValueWithoutNotify(0);
  }
  OnGameRuleListChange();
}

// Resets all four limits to the chosen rule's defaults, so values the user or the room supplied
// must be written after this call.
void UIGameCreate::OnGameRuleListChange() {
  GameRuleData* rule = SelectedRule();
  if (!rule) {
    engine::Log::Error("Invalid game rule selection");
    return;
  }
  const struct {
    engine::GameObject* container;
    engine::InputField* input;
    bool offered;
    int value;
  } limits[] = {
      {containerBotCount.Get(), inputBotCount.Get(), rule->HasOptionBotCount(), rule->defaultBotCount},
      {containerMatchTime.Get(), inputMatchTime.Get(), rule->HasOptionMatchTime(), rule->defaultMatchTime},
      {containerMatchKill.Get(), inputMatchKill.Get(), rule->HasOptionMatchKill(), rule->defaultMatchKill},
      {containerMatchScore.Get(), inputMatchScore.Get(), rule->HasOptionMatchScore(),
       rule->defaultMatchScore},
  };
  for (const auto& limit : limits) {
    if (limit.container) limit.container->SetActive(limit.offered);
    // A hidden limit gets its default too, because UpdateNetworkManager reads the input whether or
    // not its container is shown.
    if (limit.input) {
      limit.input->contentType = engine::InputContentType::IntegerNumber;
      limit.input->SetTextWithoutNotify(std::to_string(limit.value));
    }
  }
}

// Writes the room's name, password and size first, then the rule's limits. If no rule is selected,
// the room's part is still applied and the rest is skipped.
void UIGameCreate::UpdateNetworkManager() {
  if (dontApplyUpdates) return;
  auto* manager = world().Instance<SimpleNetworkManager>();
  if (!manager) return;
  engine::InputField* name = inputRoomName.Get();
  manager->SetRoomName(name ? name->text : defaultRoomName);
  engine::InputField* password = inputRoomPassword.Get();
  manager->SetRoomPassword(password ? password->text : std::string());
  engine::InputField* maxPlayer = inputMaxPlayer.Get();
  const uint8_t count = NormalizeMaxPlayer(maxPlayer ? maxPlayer->text : std::string());
  // Shows the count actually applied, which can differ from the text that was in the field.
  if (maxPlayer) maxPlayer->SetTextWithoutNotify(std::to_string(count));
  manager->SetMaxConnections(count);

  GameRuleData* rule = SelectedRule();
  if (!rule) return;
  // The default stands in only for a missing field; a text that is unreadable or outside the int
  // range gives 0, as in the edit handlers.
  auto read = [](engine::InputField* field, int fallback) {
    if (!field) return fallback;
    const std::optional<int64_t> v = ReadInteger(field->text);
    return v && *v >= INT32_MIN && *v <= INT32_MAX ? static_cast<int>(*v) : 0;
  };
  // The limits are stored in the rule object itself, before SetGameRule receives it, so the game
  // manager gets a rule that already carries them.
  rule->botCount = read(inputBotCount.Get(), rule->defaultBotCount);
  rule->matchTime = read(inputMatchTime.Get(), rule->defaultMatchTime);
  rule->matchKill = read(inputMatchKill.Get(), rule->defaultMatchKill);
  rule->matchScore = read(inputMatchScore.Get(), rule->defaultMatchScore);
  if (auto* game = dynamic_cast<BaseNetworkGameManager*>(manager))
    game->SetGameRule(dynamic_cast<BaseNetworkGameRule*>(rule));
}

void UIGameCreate::OnClickCreateGame() {
  if (isForUpdate) {
    engine::Log::Warning("The dialog showed for update, cannot use for create game or room");
    return;
  }
  // Must come before CreateRoom, so that the manager holds the chosen settings when the room is
  // made.
  UpdateNetworkManager();
  if (auto* manager = world().Instance<SimpleNetworkManager>()) manager->CreateRoom();
  Hide();
}

void UIGameCreate::OnClickCreateWaitingRoom() {
  if (isForUpdate) {
    engine::Log::Warning("The dialog showed for update, cannot use for create game or room");
    return;
  }
  UpdateNetworkManager();
  if (auto* manager = world().Instance<SimpleNetworkManager>()) manager->CreateWaitingRoom();
  Hide();
}

void UIGameCreate::OnClickUpdateWaitingRoom() {
  if (!isForUpdate) {
    engine::Log::Warning("The dialog not showed for update, cannot use for update waiting room");
    return;
  }
  // The room already exists, so passing on the settings is all there is to do.
  UpdateNetworkManager();
  Hide();
}

// Fills the dialog in layers: SetupUIs puts in the defaults, then the current room's values
// replace them from the map down to the limits. Without a manager or a room, or when this client
// is not the master client, the dialog is hidden instead.
void UIGameCreate::ShowForUpdate() {
  auto* manager = world().Instance<SimpleNetworkManager>();
  engine::NetworkService& net = engine::NetworkService::Get(world());
  const engine::NetworkRoom* room = net.CurrentRoom();
  if (!manager || !room || !net.IsMasterClient()) {
    Hide();
    return;
  }
  UIBase::Show();
  // Makes UpdateNetworkManager return at once while the fields hold defaults or a mix of old and
  // new values. It has to be lowered again before the user can apply anything.
  dontApplyUpdates = true;
  SetupUIs();
  const engine::NetTable& p = room->properties;
  auto text = [&](const char* key) { return engine::TableGet(p, key).AsString(); };
  SetField(inputRoomName.Get(), text(SimpleNetworkManager::CUSTOM_ROOM_ROOM_NAME));
  // "RP" only says whether there is a password; the host's own copy is what it set.
  SetField(inputRoomPassword.Get(), room->hasPassword ? manager->roomPassword : std::string());
  SetField(inputMaxPlayer.Get(), std::to_string(room->maxPlayers));
  const std::string scene = text(SimpleNetworkManager::CUSTOM_ROOM_SCENE_NAME);
  // A scene that is not among the offered maps leaves the first map selected, as SetupUIs set it.
  if (engine::Dropdown* d = mapList.Get()) {
    const auto offered = OfferedMaps();
    for (size_t i = 0; i < offered.size(); ++i)
      if (offered[i]->scene.sceneName == scene) d->SetValueWithoutNotify(static_cast<int>(i));
  }
  // Has to run before the rule is looked up, since it rebuilds gameRules for the room's map.
  OnMapListChange();
  const std::string ruleName = text(BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE);
  if (engine::Dropdown* d = gameRuleList.Get())
    for (size_t i = 0; i < gameRules.size(); ++i)
      if (gameRules[i]->name() == ruleName) d->SetValueWithoutNotify(static_cast<int>(i));
  // Has to run before the limits are read from the room, since it overwrites the inputs with the
  // rule's defaults.
  OnGameRuleListChange();
  const struct {
    engine::InputField* input;
    const char* key;
  } limits[] = {{inputBotCount.Get(), BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE_BOT_COUNT},
                {inputMatchTime.Get(), BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE_MATCH_TIME},
                {inputMatchKill.Get(), BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE_MATCH_KILL},
                {inputMatchScore.Get(), BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE_MATCH_SCORE}};
  for (const auto& limit : limits) {
    // A limit the room has no property for keeps the default of the rule.
    const auto it = p.find(limit.key);
    if (limit.input && it != p.end()) limit.input->SetTextWithoutNotify(std::to_string(it->second.AsInt()));
  }
  dontApplyUpdates = false;
  // SetupUIs showed the objects for creating; this switches to those for updating.
  ShowObjects(false);
  isForUpdate = true;
}

}  // namespace game
