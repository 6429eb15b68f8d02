// The model's mounts: one part of each kind at a time, equipment only where a container is authored,
// launch points only from weapon models that carry one.
#include <gtest/gtest.h>

#include "game/character/CharacterModel.h"
#include "game/character/CharacterTestKit.h"

namespace {

// Works on a bare world without network or frames, so the effect of each mount call is visible as
// soon as it returns.
struct CharacterModelMounts : ::testing::Test {
  engine::World world;
  engine::WorldScope scope{world};
  game::CharacterModel* model = nullptr;
  void SetUp() override {
    // The templates have to be registered first, since the body is instantiated from one by name.
    chartest::InstallTestModels(world);
    engine::GameObject* body = world.InstantiateTemplate("BodyModel");
    ASSERT_NE(body, nullptr);
    model = body->GetComponent<game::CharacterModel>();
    ASSERT_NE(model, nullptr);
  }
  static engine::TemplateRef<> T(const char* name) { return engine::TemplateRef<>(name); }
};

TEST_F(CharacterModelMounts, ASecondPieceForAContainerReplacesTheFirst) {
  model->SetCustomModel(0, T("CapeModel"));
  // Outside a frame a destroyed part goes at once: a handle tells.
  engine::Ref<engine::GameObject> cape = model->customModel(0);
  ASSERT_TRUE(cape);
  EXPECT_EQ(cape->transform().parent(), &model->customContainers[0]->transform());
  model->SetCustomModel(0, T("WingsModel"));
  EXPECT_FALSE(cape);
  ASSERT_NE(model->customModel(0), nullptr);
  EXPECT_EQ(model->customModel(0)->name(), "WingsModel");

  // An index without a container is ignored rather than growing the list: after asking for 2, the
  // slot reads null and the count stays at two.
  model->SetCustomModel(2, T("BeltModel"));
  EXPECT_EQ(model->customModel(2), nullptr) << "the body authors containers 0 and 1 only";
  EXPECT_EQ(model->CustomModelContainers().size(), 2u);

  model->ClearCustomModels();
  EXPECT_EQ(model->customModel(0), nullptr);
}

TEST_F(CharacterModelMounts, WeaponModelsReplaceEachOtherAndBringTheirLaunchPoints) {
  // The arguments are the right-hand, left-hand and shield models, and an empty reference mounts
  // nothing, so this call leaves one model.
  model->SetWeaponModel(T("GunModel"), {}, {});
  ASSERT_EQ(model->weaponModels().size(), 1u);
  engine::GameObject* muzzle = model->TryGetDamageLaunchTransform(false);
  ASSERT_NE(muzzle, nullptr);
  EXPECT_EQ(model->TryGetDamageLaunchTransform(true), nullptr) << "only a right-hand model";

  engine::Ref<engine::GameObject> gun = model->weaponModels()[0];
  // Each call replaces the whole set. The empty right-hand reference therefore removes the gun
  // along with its muzzle, and the pistol and shield make two models, neither offering a launch
  // point.
  model->SetWeaponModel({}, T("PistolModel"), T("ShieldModel"));
  EXPECT_FALSE(gun);
  EXPECT_EQ(model->weaponModels().size(), 2u);
  EXPECT_EQ(model->TryGetDamageLaunchTransform(false), nullptr);
  EXPECT_EQ(model->TryGetDamageLaunchTransform(true), nullptr) << "the pistol model has no muzzle";

  model->SetHeadModel(T("HeadModelA"));
  engine::Ref<engine::GameObject> head = model->headModel();
  model->SetHeadModel(T("HeadModelB"));
  EXPECT_FALSE(head);
  EXPECT_EQ(model->headModel()->name(), "HeadModelB");
  // A replacement head sits at its parent's origin, without an offset of its own.
  EXPECT_EQ(model->headModel()->transform().localPosition(), engine::Vec3(0, 0, 0));
}

}  // namespace
