/*
 * Mounts and removes the visible parts of a character body. The head, weapon and custom setters
 * all go through AddModel, which copies a template under a container, and each keeps references to
 * its copies so that the next call can destroy them. Mounting weapons also finds the launch point
 * of each hand, which is kept until the next weapon change. An empty template therefore serves as
 * a removal: the old part goes and nothing takes its place.
 */
#include "game/character/CharacterModel.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Animator.h"
#include "game/character/WeaponDamageLaunchTransform.h"

namespace game {

void CharacterModel::VisitFields(engine::FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, rightHandContainer);
  ARENA_FIELD(v, leftHandContainer);
  ARENA_FIELD(v, shieldContainer);
  ARENA_FIELD(v, headContainer);
  ARENA_FIELD(v, customContainers);
}

engine::Animator* CharacterModel::TempAnimator() {
  // The flag, not the pointer, records the search, so a model without an animator is not searched
  // again on every call.
  if (!animatorLookedUp_) {
    tempAnimator_ = GetComponent<engine::Animator>();
    animatorLookedUp_ = true;
  }
  return tempAnimator_.Get();
}

const std::map<int, engine::Ref<engine::GameObject>>& CharacterModel::CustomModelContainers() {
  if (customModelContainers_.size() != customContainers.size()) {
    customModelContainers_.clear();
    for (size_t i = 0; i < customContainers.size(); ++i)
      customModelContainers_[static_cast<int>(i)] = customContainers[i];
  }
  return customModelContainers_;
}

engine::GameObject* CharacterModel::AddModel(const engine::TemplateRef<>& model, engine::GameObject* mount,
                                             std::vector<engine::Ref<engine::GameObject>>* list) {
  if (model.empty() || !mount) return nullptr;
  engine::GameObject* copy = model.Instantiate(world(), mount);
  if (!copy) return nullptr;
  // The template's own rotation and scale stay; only its position is the mount's.
  copy->transform().SetLocalPosition({0, 0, 0});
  copy->SetActive(true);
  // Only the weapon parts pass a list, because up to three of them are replaced together.
  if (list) list->emplace_back(copy);
  return copy;
}

void CharacterModel::SetHeadModel(const engine::TemplateRef<>& model) {
  if (headModel_) world().Destroy(headModel_.Get());
  // AddModel gives nullptr for an empty template or a missing container, which leaves the
  // character without a head model.
  headModel_ = AddModel(model, headContainer.Get());
}

void CharacterModel::SetWeaponModel(const engine::TemplateRef<>& rightHandModel,
                                    const engine::TemplateRef<>& leftHandModel,
                                    const engine::TemplateRef<>& shieldModel) {
  for (auto& m : weaponModels_)
    if (m) world().Destroy(m.Get());
  weaponModels_.clear();
  engine::GameObject* right = AddModel(rightHandModel, rightHandContainer.Get(), &weaponModels_);
  engine::GameObject* left = AddModel(leftHandModel, leftHandContainer.Get(), &weaponModels_);
  AddModel(shieldModel, shieldContainer.Get(), &weaponModels_);

  // Finds the launch point a weapon model names through its marker component. The search includes
  // inactive children, and a hand without model or marker gives nullptr.
  auto launchOf = [](engine::GameObject* hand) -> engine::GameObject* {
    if (!hand) return nullptr;
    auto* marker = hand->GetComponentInChildren<WeaponDamageLaunchTransform>(true);
    return marker ? marker->damageLaunchTransform.Get() : nullptr;
  };
  // Both are assigned on every change, even to nullptr, so neither can keep pointing into the
  // weapon just destroyed.
  rightDamageLaunchTransform_ = launchOf(right);
  leftDamageLaunchTransform_ = launchOf(left);
}

void CharacterModel::SetCustomModel(int position, const engine::TemplateRef<>& model) {
  const auto& containers = CustomModelContainers();
  auto container = containers.find(position);
  // An unknown position leaves everything as it is, including any model recorded there.
  if (container == containers.end()) return;
  if (auto old = customModels_.find(position); old != customModels_.end()) {
    if (old->second) world().Destroy(old->second.Get());
    customModels_.erase(old);
  }
  // Only a successful copy is recorded, so customModels_ gains no empty entries here.
  if (engine::GameObject* copy = AddModel(model, container->second.Get())) customModels_[position] = copy;
}

void CharacterModel::ClearCustomModels() {
  for (auto& [position, m] : customModels_)
    if (m) world().Destroy(m.Get());
  customModels_.clear();
}

engine::GameObject* CharacterModel::TryGetDamageLaunchTransform(bool isLeftHand) const {
  return (isLeftHand ? leftDamageLaunchTransform_ : rightDamageLaunchTransform_).Get();
}

std::vector<engine::GameObject*> CharacterModel::weaponModels() const {
  std::vector<engine::GameObject*> out;
  // A part already marked for destruction may still be reachable through its reference, so it is
  // filtered out here and in customModel.
  for (const auto& m : weaponModels_)
    if (m && !m->destroying()) out.push_back(m.Get());
  return out;
}

engine::GameObject* CharacterModel::customModel(int position) const {
  auto it = customModels_.find(position);
  return it == customModels_.end() || !it->second || it->second->destroying() ? nullptr : it->second.Get();
}

ARENA_REGISTER_COMPONENT(CharacterModel);

}  // namespace game
