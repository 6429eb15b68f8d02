#pragma once
// CharacterModel: the visual body of a character, on every character model template. The character
// creates one under its model mount when a body is selected and asks it to mount the head, the held
// weapon's models and the custom equipment at the authored mount points; it also answers the model's
// animation controller and the held weapon's launch points. All of it is local display work, repeated
// on every member from the replicated selections (and by the menu's preview).
//
// Every mount replaces the previous part of its kind; missing templates and equipment containers that
// were not authored are skipped silently.
#include <map>
#include <vector>

#include "engine/content/TemplateRef.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
}

namespace game {

class CharacterModel : public engine::Component {
 public:
  engine::Ref<engine::GameObject> rightHandContainer;
  engine::Ref<engine::GameObject> leftHandContainer;
  engine::Ref<engine::GameObject> shieldContainer;
  engine::Ref<engine::GameObject> headContainer;
  // The index in this list is the container index that custom equipment names.
  std::vector<engine::Ref<engine::GameObject>> customContainers;

  void VisitFields(engine::FieldVisitor& v) override;

  // The animation controller on the model's own object (looked up once), or nullptr.
  engine::Animator* TempAnimator();
  // Container index -> mount, rebuilt from customContainers when their number differs.
  const std::map<int, engine::Ref<engine::GameObject>>& CustomModelContainers();

  void SetHeadModel(const engine::TemplateRef<>& model);
  void SetWeaponModel(const engine::TemplateRef<>& rightHandModel, const engine::TemplateRef<>& leftHandModel,
                      const engine::TemplateRef<>& shieldModel);
  void SetCustomModel(int position, const engine::TemplateRef<>& model);
  void ClearCustomModels();
  // The mounted weapon's launch point of that hand; nullptr when it has none.
  engine::GameObject* TryGetDamageLaunchTransform(bool isLeftHand) const;

  engine::GameObject* headModel() const { return headModel_.Get(); }
  std::vector<engine::GameObject*> weaponModels() const;
  engine::GameObject* customModel(int position) const;

 private:
  // A copy of the template on the mount (zero position, the template's own rotation and scale).
  engine::GameObject* AddModel(const engine::TemplateRef<>& model, engine::GameObject* mount,
                               std::vector<engine::Ref<engine::GameObject>>* list = nullptr);

  engine::Ref<engine::Animator> tempAnimator_;
  bool animatorLookedUp_ = false;
  engine::Ref<engine::GameObject> headModel_;
  std::vector<engine::Ref<engine::GameObject>> weaponModels_;
  std::map<int, engine::Ref<engine::GameObject>> customModels_;
  std::map<int, engine::Ref<engine::GameObject>> customModelContainers_;
  engine::Ref<engine::GameObject> rightDamageLaunchTransform_;
  engine::Ref<engine::GameObject> leftDamageLaunchTransform_;
};

}  // namespace game
