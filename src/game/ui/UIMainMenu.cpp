/*
 * Keeps a character preview in step with selections held as positions in GameInstance's lists, and
 * copies those selections to and from PlayerSave. Stepping or loading sets a position, looks up
 * its record and hands it to ShowCharacter or ShowHead; the Mount methods then dress whatever
 * model characterModel_ holds. Head and weapon records are kept apart from the model, so a newly
 * built one can be dressed with them again. Update does nothing until LoadAfterCatalogue has
 * loaded the profile.
 */
#include "game/ui/UIMainMenu.h"

#include <algorithm>

#include "engine/content/TemplateRef.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/render/Animator.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/character/CharacterModel.h"
#include "game/data/GameInstance.h"
#include "game/data/PlayerSave.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIMainMenu);

namespace {

// Compares by pointer, so it finds the very same record and not an equal one. Gives -1 when the
// record is absent, which callers take as "leave the stored position alone".
template <typename T>
int PositionOf(const std::vector<T*>& list, const T* record) {
  auto it = std::find(list.begin(), list.end(), record);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace

void UIMainMenu::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, CharacterTitleText);
  ARENA_FIELD(v, HeadTitleText);
  ARENA_FIELD(v, textSelectCharacter);
  ARENA_FIELD(v, textSelectHead);
  ARENA_FIELD(v, inputName);
  ARENA_FIELD(v, characterModelTransform);
  ARENA_FIELD(v, previewState);
}

void UIMainMenu::Awake() {
  if (inputName)
    nameChanged_ =
        inputName->onValueChanged.Subscribe([this](const std::string& v) { OnInputNameChanged(v); });
}

void UIMainMenu::Start() {
  StartRoutine(LoadAfterCatalogue());
}

engine::Routine UIMainMenu::LoadAfterCatalogue() {
  co_await engine::NextFrame();
  OnClickLoadData();
  // Set after the load, so that Update does not show counts or fetch a weapon before the saved
  // selections are in place.
  readyToUpdate_ = true;
}

void UIMainMenu::OnDestroy() {
  // The preview hangs under characterModelTransform, which need not be a child of this object, so
  // it is destroyed explicitly.
  if (characterModel_) world().Destroy(characterModel_.Get());
}

int UIMainMenu::MaxCharacter() const {
  // The size becomes an int before the subtraction, so an empty list gives -1 instead of a huge
  // unsigned number.
  return static_cast<int>(GameInstance::AvailableCharacters().size()) - 1;
}

int UIMainMenu::MaxHead() const {
  return static_cast<int>(GameInstance::AvailableHeads().size()) - 1;
}

void UIMainMenu::SetSelectCharacter(int value) {
  selectCharacter_ = value;
  // With four characters MaxCharacter() is 3: a value of -1 becomes 3 and a value of 4 becomes 0.
  // A saved position beyond the end of the list also falls back to 0.
  if (selectCharacter_ < 0) selectCharacter_ = MaxCharacter();
  if (selectCharacter_ > MaxCharacter()) selectCharacter_ = 0;
  RebuildPreview();
}

void UIMainMenu::SetSelectHead(int value) {
  selectHead_ = value;
  if (selectHead_ < 0) selectHead_ = MaxHead();
  if (selectHead_ > MaxHead()) selectHead_ = 0;
  ShowHead(GameInstance::GetAvailableHead(selectHead_));
}

void UIMainMenu::OnClickLoadData() {
  // Set without notifying, because OnInputNameChanged would otherwise write the name just read
  // straight back to the profile.
  if (engine::InputField* field = inputName.Get()) field->SetTextWithoutNotify(PlayerSave::GetPlayerName());
  // The head goes first: on the first load there is no model yet, so this only records headData_,
  // and the character set next is built and given that head.
  SetSelectHead(PlayerSave::GetHead());
  SetSelectCharacter(PlayerSave::GetCharacter());
}

void UIMainMenu::OnClickSaveData() {
  PlayerSave::SetCharacter(selectCharacter_);
  PlayerSave::SetHead(selectHead_);
  if (engine::InputField* field = inputName.Get()) PlayerSave::SetPlayerName(field->text);
  // Read back from the profile rather than the field, so a menu without an input field still
  // passes on the saved name.
  engine::NetworkService::Get(world()).SetNickname(PlayerSave::GetPlayerName());
}

void UIMainMenu::OnInputNameChanged(const std::string& value) {
  PlayerSave::SetPlayerName(value);
}

void UIMainMenu::UpdateAvailableItems() {
  GameInstance* catalogue = GameInstance::Singleton();
  if (!catalogue) return;
  // The records must be fetched before the lists are rebuilt, because a saved position names the
  // right item only in the old list.
  CharacterData* character = GameInstance::GetAvailableCharacter(PlayerSave::GetCharacter());
  HeadData* head = GameInstance::GetAvailableHead(PlayerSave::GetHead());
  std::map<int, WeaponData*> weapons;
  for (auto [slot, position] : PlayerSave::GetWeapons())
    weapons[slot] = GameInstance::GetAvailableWeapon(position);
  std::map<int, CustomEquipmentData*> equipment;
  for (auto [container, position] : PlayerSave::GetCustomEquipments())
    equipment[container] = GameInstance::GetAvailableCustomEquipment(position);

  catalogue->UpdateAvailableItems();

  // A bought item can land before the selected ones in authored order: keep naming the same records.
  if (int p = PositionOf(GameInstance::AvailableCharacters(), character); p >= 0) {
    // If the saved character was at 2 and a new item lands ahead of it, p is 3, and both the
    // profile and the menu's selection move to 3. They are changed together so that the next step
    // starts from the right entry.
    PlayerSave::SetCharacter(p);
    selectCharacter_ = p;
  }
  if (int p = PositionOf(GameInstance::AvailableHeads(), head); p >= 0) {
    PlayerSave::SetHead(p);
    selectHead_ = p;
  }
  // Starts from the saved map, so a slot whose record is not found in the rebuilt list keeps the
  // position it had.
  std::map<int, int> weaponMap = PlayerSave::GetWeapons();
  for (auto [slot, record] : weapons)
    if (int p = PositionOf(GameInstance::AvailableWeapons(), record); p >= 0) weaponMap[slot] = p;
  PlayerSave::SetWeapons(weaponMap);
  std::map<int, int> equipmentMap = PlayerSave::GetCustomEquipments();
  for (auto [container, record] : equipment)
    if (int p = PositionOf(GameInstance::AvailableCustomEquipments(), record); p >= 0)
      equipmentMap[container] = p;
  PlayerSave::SetCustomEquipments(equipmentMap);
}

void UIMainMenu::RebuildPreview() {
  ShowCharacter(GameInstance::GetAvailableCharacter(selectCharacter_));
}

void UIMainMenu::ShowCharacter(CharacterData* character) {
  // The old preview goes before the new record is checked, which is why a null character or one
  // without a model leaves the place empty.
  if (characterModel_) world().Destroy(characterModel_.Get());
  characterModel_.Reset();
  if (!character || character->modelObject.empty()) return;
  if (engine::Text* t = CharacterTitleText.Get()) t->text = character->GetTitle();
  engine::GameObject* model = character->modelObject.Instantiate(world(), characterModelTransform.Get());
  if (!model) return;
  // Placed at the parent's origin with no rotation and unit scale, whatever transform the template
  // was authored with.
  model->transform().SetLocalPosition({0, 0, 0});
  model->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
  model->transform().SetLocalScale({1, 1, 1});
  // Must be set before the Mount calls: they reach the model through PreviewModel, which reads
  // characterModel_.
  characterModel_ = model;
  characterData_ = character;
  MountHead();
  MountWeapon();
  MountEquipment();
  model->SetActive(true);
}

void UIMainMenu::ShowHead(HeadData* head) {
  headData_ = head;
  if (engine::Text* t = HeadTitleText.Get()) t->text = head ? head->GetTitle() : std::string();
  MountHead();
}

CharacterModel* UIMainMenu::PreviewModel() const {
  engine::GameObject* model = characterModel_.Get();
  return model ? model->GetComponent<CharacterModel>() : nullptr;
}

void UIMainMenu::MountHead() {
  // Without a head an empty template is passed instead of skipping the call, since the model may
  // still wear the previous one.
  if (CharacterModel* model = PreviewModel())
    model->SetHeadModel(headData_ ? headData_->modelObject : engine::TemplateRef<>());
}

void UIMainMenu::MountWeapon() {
  CharacterModel* model = PreviewModel();
  if (!model) return;
  if (weaponData_)
    model->SetWeaponModel(weaponData_->rightHandObject, weaponData_->leftHandObject,
                          weaponData_->shieldObject);
  else
    model->SetWeaponModel({}, {}, {});
}

void UIMainMenu::MountEquipment() {
  CharacterModel* model = PreviewModel();
  if (!model) return;
  // Cleared first, so a piece no longer in the saved equipment does not stay on the model.
  model->ClearCustomModels();
  for (auto [container, position] : PlayerSave::GetCustomEquipments()) {
    CustomEquipmentData* piece = GameInstance::GetAvailableCustomEquipment(position);
    // A piece is mounted only in the container it was made for; a saved position that gives no
    // record, or one for another container, is skipped.
    if (piece && piece->containerIndex == container) model->SetCustomModel(container, piece->modelObject);
  }
}

void UIMainMenu::Update() {
  if (!readyToUpdate_) return;
  // Positions count from 0 but are shown from 1: position 0 of four characters reads "1/4".
  if (engine::Text* t = textSelectCharacter.Get())
    t->text = std::to_string(selectCharacter_ + 1) + "/" + std::to_string(MaxCharacter() + 1);
  if (engine::Text* t = textSelectHead.Get())
    t->text = std::to_string(selectHead_ + 1) + "/" + std::to_string(MaxHead() + 1);
  DrivePreviewAnimation();
  FollowSavedWeapon();
}

void UIMainMenu::DrivePreviewAnimation() {
  engine::GameObject* model = characterModel_.Get();
  CharacterModel* body = PreviewModel();
  engine::Animator* animator = body ? body->TempAnimator() : nullptr;
  // Falls back to an animator among the model's children when the character model offers none or
  // the component is missing.
  if (!animator && model) animator = model->GetComponentInChildren<engine::Animator>();
  if (!animator) return;
  // The state is written every frame, so a newly built model picks up the current pose without
  // extra work. Run, for example, gives MoveSpeed 1 with IsDead and IsIdle false; the jump, dash
  // and action values stay fixed to keep the figure on the ground.
  animator->SetBool("IsDead", previewState == PreviewState::Dead);
  animator->SetFloat("JumpSpeed", 0);
  animator->SetFloat("MoveSpeed", previewState == PreviewState::Run ? 1.f : 0.f);
  animator->SetBool("IsGround", true);
  animator->SetBool("IsDash", false);
  animator->SetBool("DoAction", false);
  animator->SetBool("IsIdle", previewState == PreviewState::Idle);
}

void UIMainMenu::FollowSavedWeapon() {
  const auto weapons = PlayerSave::GetWeapons();
  if (weapons.empty()) return;
  // The map is ordered by slot: the first entry is the lowest weapon slot.
  WeaponData* weapon = GameInstance::GetAvailableWeapon(weapons.begin()->second);
  // This runs every frame, so the weapon is mounted only when the record changes. A position moved
  // by UpdateAvailableItems still gives the same record and causes no new mount.
  if (weapon == weaponData_) return;
  weaponData_ = weapon;
  MountWeapon();
}

}  // namespace game
