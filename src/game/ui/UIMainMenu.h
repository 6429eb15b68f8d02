#pragma once
// The main menu: a live preview of the player's character with the selected head and weapon, stepping
// through the available characters and heads (wrapping both ways), the display name, and the entry
// points the list and shop widgets call. Selections are positions in the catalogue's availability
// lists and go to the player profile at once; the menu keeps no saved state of its own.
//
// Start waits one frame (so the catalogue has built its lists), loads the saved name, head and
// character, and from then on every frame shows "n/N" for both selections, drives the preview's
// animation from previewState and follows the saved weapon of the lowest weapon slot.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace engine {
class InputField;
class Text;
}  // namespace engine

namespace game {

class CharacterData;
class CharacterModel;
class HeadData;
class WeaponData;

ARENA_ENUM(PreviewState, Idle = 0, Run = 1, Dead = 2)

class UIMainMenu : public engine::Component {
 public:
  engine::Ref<engine::Text> CharacterTitleText;
  engine::Ref<engine::Text> HeadTitleText;  // optional: the selected head's title
  engine::Ref<engine::Text> textSelectCharacter;
  engine::Ref<engine::Text> textSelectHead;
  engine::Ref<engine::InputField> inputName;
  engine::Ref<engine::GameObject> characterModelTransform;
  PreviewState previewState = PreviewState::Idle;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  int SelectCharacter() const { return selectCharacter_; }
  int SelectHead() const { return selectHead_; }
  // Wraps below 0 to the last entry and past the last to 0, then rebuilds the preview (a head change
  // only swaps the head on the preview).
  void SetSelectCharacter(int value);
  void SetSelectHead(int value);
  int MaxCharacter() const;
  int MaxHead() const;
  bool readyToUpdate() const { return readyToUpdate_; }

  void OnClickBackCharacter() { SetSelectCharacter(selectCharacter_ - 1); }
  void OnClickNextCharacter() { SetSelectCharacter(selectCharacter_ + 1); }
  void OnClickBackHead() { SetSelectHead(selectHead_ - 1); }
  void OnClickNextHead() { SetSelectHead(selectHead_ + 1); }
  void OnClickLoadData();
  // Saves character, head and name, and gives the name to the networking service.
  void OnClickSaveData();
  void OnInputNameChanged(const std::string& value);
  // Rebuilds the catalogue's availability lists. Stored positions are moved along so that they keep
  // naming the same items when a purchase shifts the lists.
  void UpdateAvailableItems();

  // The preview, for the try-on buttons.
  engine::GameObject* characterModel() const { return characterModel_.Get(); }
  CharacterData* characterData() const { return characterData_; }
  HeadData* headData() const { return headData_; }
  WeaponData* weaponData() const { return weaponData_; }
  // Replaces the preview with `character`'s model (with the current head and weapon); without a model
  // the old preview is removed and nothing shown.
  void ShowCharacter(CharacterData* character);
  // Puts `head` on the preview.
  void ShowHead(HeadData* head);
  // Mounts the saved custom equipment on the preview again (after a selection changed).
  void RefreshEquipment() { MountEquipment(); }

 private:
  engine::Routine LoadAfterCatalogue();
  void RebuildPreview();
  CharacterModel* PreviewModel() const;
  void MountHead();
  void MountWeapon();
  void MountEquipment();
  void DrivePreviewAnimation();
  void FollowSavedWeapon();

  int selectCharacter_ = 0;
  int selectHead_ = 0;
  bool readyToUpdate_ = false;
  engine::Ref<engine::GameObject> characterModel_;
  CharacterData* characterData_ = nullptr;
  HeadData* headData_ = nullptr;
  WeaponData* weaponData_ = nullptr;
  engine::Subscription nameChanged_;
};

}  // namespace game
