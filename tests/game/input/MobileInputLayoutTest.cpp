// The player's control layout: stored positions, scales and opacities applied when a control is
// enabled, edit mode with dragging and the two sliders, save, reset and reload, and a layout that
// survives a restart of the game (a store on disk opened again by a new runtime).
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputDevice.h"
#include "engine/prefs/Preferences.h"
#include "engine/prefs/ProfileStore.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UITestWorld.h"
#include "game/input/InputManager.h"
#include "game/input/MobileInputButton.h"
#include "game/input/MobileInputConfig.h"
#include "game/input/MobileInputConfigManager.h"
#include "game/input/MobileMovementJoystick.h"

namespace {

using engine::Vec2;
using game::InputManager;
using game::MobileInputConfig;
using game::MobileInputConfigManager;

// A layout screen: the manager is the parent of two controls; a panel holds the two sliders.
struct LayoutScreen : uitest::UIWorld {
  // The reference is bound while members initialise, which works because the base class, and with
  // it `world`, is already built.
  engine::ScriptedInputDevice& script = world.Service<engine::Input>().Scripted();
  engine::GameObject* managerObject = nullptr;
  MobileInputConfigManager* manager = nullptr;
  MobileInputConfig* jump = nullptr;
  MobileInputConfig* stick = nullptr;
  engine::Slider* scale = nullptr;
  engine::Slider* alpha = nullptr;
  engine::GameObject* panel = nullptr;

  // With `storeDir` the runtime keeps its preferences on disk there, as the game does.
  explicit LayoutScreen(bool editOnEnable = true, const std::string& storeDir = {}) {
    world.Service<engine::Platform>().mobile = true;
    // Attached before a control exists, so the layout each control loads when it is enabled comes
    // from this store.
    if (!storeDir.empty()) {
      EXPECT_TRUE(engine::AttachProfileStore(world.Service<engine::Preferences>(), storeDir));
    }
    // The scope lasts to the end of the constructor. Components are added first and given their
    // fields afterwards, so the save keys, default positions and slider links must all be in place
    // before anything is enabled.
    engine::World::ConstructionScope build(world);
    managerObject = Element("Controls", {400, 300}, {800, 600});
    auto* rect = managerObject->GetComponent<engine::RectTransform>();
    // The parent stretches over its whole surroundings with no margin. A child anchored to its
    // lower-left corner then has the same coordinates as a finger on the screen, so a touch at
    // {650, 120} meets the control placed at {650, 120}.
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    rect->anchoredPosition = {0, 0};
    jump = Control("Jump", "JUMP_BUTTON", {650, 120});
    jump->gameObject().AddComponent<game::MobileInputButton>()->keyName = "Jump";
    stick = Control("Stick", "MOVE_STICK", {150, 150});
    panel = Element("Panel", {400, 500}, {400, 150});
    scale = Slider("Scale", {400, 520});
    alpha = Slider("Alpha", {400, 470});
    manager = managerObject->AddComponent<MobileInputConfigManager>();
    manager->uiRoot = panel;
    manager->scaleSlider = scale;
    manager->alphaSlider = alpha;
    manager->turnOnEditModeOnEnable = editOnEnable;
  }
  // The key is a prefix, not a full name: values are stored under it with endings such as _X,
  // _SCALE and _ALPHA. Controls given the same key therefore share one stored layout.
  MobileInputConfig* Control(const char* name, const char* key, Vec2 at) {
    engine::GameObject* o = world.CreateObject(name, managerObject);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->sizeDelta = {120, 120};
    o->AddComponent<engine::Image>();
    auto* config = o->AddComponent<MobileInputConfig>();
    config->saveKey = key;
    config->defaultPosition = at;
    return config;
  }
  // The sliders are children of the panel, so they disappear and return with it when the manager
  // switches its `uiRoot`.
  engine::Slider* Slider(const char* name, Vec2 centre) {
    engine::GameObject* o = Element(name, centre, {300, 30}, panel);
    o->AddComponent<engine::Image>();
    return o->AddComponent<engine::Slider>();
  }
  engine::Preferences& prefs() { return world.Service<engine::Preferences>(); }
  // A finger pressed on `from`, moved to `to` in four steps and lifted.
  void FingerDrag(Vec2 from, Vec2 to) {
    script.TouchBegin(1, from);
    Frame();
    for (int i = 1; i <= 4; ++i) {
      // The float division keeps the quarters: from x 650 to 690 the finger visits 660, 670, 680
      // and 690. The last step already reaches `to`, so lifting the finger there adds no movement.
      // Each step gets its own frame, so the drag is seen as a path and not as one jump.
      script.TouchMove(1, from + (to - from) * (static_cast<float>(i) / 4));
      Frame();
    }
    script.TouchEnd(1, to);
    Frame();
  }
};

// Built with the default arguments, so every test here starts with edit mode requested on enabling
// and with no store directory attached.
struct Layout : ::testing::Test, LayoutScreen {};

TEST_F(Layout, AControlNeverStoredStandsAtItsDefaults) {
  Frame();
  EXPECT_EQ(jump->CurrentPosition(), Vec2(650, 120));
  EXPECT_FLOAT_EQ(jump->CurrentScale(), 1);
  EXPECT_FLOAT_EQ(jump->CurrentAlpha(), 1);
  // Falling back to a default must not write it; otherwise a later change of the default would be
  // hidden by the stored copy.
  EXPECT_FALSE(prefs().HasKey("JUMP_BUTTON_X"));
}

TEST_F(Layout, TheManagerHidesThePanelAndSwitchesEditModeWhenEnabled) {
  Frame();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(jump->isEditMode);
  EXPECT_TRUE(stick->isEditMode);
  manager->TurnOffEditMode();
  EXPECT_FALSE(jump->isEditMode);
}

TEST_F(Layout, DraggingInEditModeMovesTheControlAndAutoSaveStoresItAtTheEnd) {
  jump->autoSave = true;
  Frame();
  FingerDrag({650, 120}, {690, 120});
  EXPECT_NEAR(jump->CurrentPosition().x, 690, 1e-3);
  EXPECT_NEAR(jump->CurrentPosition().y, 120, 1e-3);
  // The fallback of -1 is far from the expected 690, so a missing key fails the check instead of
  // looking like a stored position.
  EXPECT_NEAR(prefs().GetFloat("JUMP_BUTTON_X", -1), 690, 1e-3);
  EXPECT_FALSE(InputManager::GetButton("Jump")) << "a control being placed does not press";
}

TEST_F(Layout, WithoutAutoSaveNothingIsStoredUntilSaved) {
  Frame();
  FingerDrag({150, 150}, {190, 150});
  EXPECT_NEAR(stick->CurrentPosition().x, 190, 1e-3);
  EXPECT_FALSE(prefs().HasKey("MOVE_STICK_X"));
  manager->SaveConfig();
  EXPECT_NEAR(prefs().GetFloat("MOVE_STICK_X", -1), 190, 1e-3);
  // Only the position was changed, yet the save also writes scale and opacity, so a stored layout
  // is complete for the control.
  EXPECT_FLOAT_EQ(prefs().GetFloat("MOVE_STICK_SCALE", -1), 1);
  EXPECT_FLOAT_EQ(prefs().GetFloat("MOVE_STICK_ALPHA", -1), 1);
}

TEST_F(Layout, OutsideEditModeAControlIsNeitherMovedNorSelected) {
  Frame();
  manager->TurnOffEditMode();
  FingerDrag({650, 120}, {690, 160});
  // Compared exactly, without the tolerance of the drag tests, because no arithmetic may have
  // touched the position at all.
  EXPECT_EQ(jump->CurrentPosition(), Vec2(650, 120));
  EXPECT_EQ(manager->selected(), nullptr);
  EXPECT_FALSE(panel->activeSelf());
  jump->SavePosition();
  EXPECT_FALSE(prefs().HasKey("JUMP_BUTTON_X")) << "saving needs edit mode";
}

TEST_F(Layout, TouchingAControlConnectsTheSlidersToIt) {
  // Raised before the control is selected, since the slider takes its range from the control at
  // that moment. A value other than the default limit of 2 shows that the range belongs to the
  // control and not to the slider.
  jump->maxScale = 3;
  Frame();
  script.TouchBegin(1, {650, 120});
  Frame();
  // The finger lifts where it landed, so selecting needs a touch but no drag.
  script.TouchEnd(1, {650, 120});
  Frame();
  ASSERT_EQ(manager->selected(), jump);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_FLOAT_EQ(scale->minValue, 0.1f);
  EXPECT_FLOAT_EQ(scale->maxValue, 3);
  EXPECT_FLOAT_EQ(scale->value, 1);
  // From here the data runs the other way: connecting copied the control's scale into the slider,
  // and now a slider change is passed on to the selected control.
  scale->SetValue(1.5f);
  alpha->SetValue(0.4f);
  EXPECT_FLOAT_EQ(jump->CurrentScale(), 1.5f);
  EXPECT_FLOAT_EQ(jump->CurrentAlpha(), 0.4f);

  // Selecting another control has to detach the sliders from the first one. If it stayed attached,
  // the 0.5 meant for the stick would also overwrite the 1.5 of the jump control.
  manager->SelectMobileInput(stick);
  scale->SetValue(0.5f);
  EXPECT_FLOAT_EQ(stick->CurrentScale(), 0.5f);
  EXPECT_FLOAT_EQ(jump->CurrentScale(), 1.5f) << "the first control no longer listens";
  // Null is a valid selection and means none, which hides the panel.
  manager->SelectMobileInput(nullptr);
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(Layout, TheSlidersLimitsHoldForSetScaleAndSetAlpha) {
  Frame();
  manager->TurnOffEditMode();
  // Both values are clipped to the nearest limit, 5 to 2 and 0 to 0.1. Edit mode is off here, so
  // the setters work without it, unlike dragging and saving.
  jump->SetScale(5);
  jump->SetAlpha(0);
  EXPECT_FLOAT_EQ(jump->CurrentScale(), 2);
  EXPECT_FLOAT_EQ(jump->CurrentAlpha(), 0.1f);
}

TEST_F(Layout, AResetLeftUnsavedGivesWayToTheStoredLayoutNextTime) {
  Frame();
  FingerDrag({650, 120}, {610, 200});
  jump->SetScale(1.4f);
  manager->SaveConfig();
  // The reset changes only what is on screen. The store still holds {610, 200} and 1.4, and
  // enabling the controls again reads those back over the defaults.
  manager->ResetConfig();
  EXPECT_EQ(jump->CurrentPosition(), Vec2(650, 120));
  EXPECT_FLOAT_EQ(jump->CurrentScale(), 1);
  managerObject->SetActive(false);  // leaving the screen without saving
  managerObject->SetActive(true);
  EXPECT_NEAR(jump->CurrentPosition().x, 610, 1e-3);
  EXPECT_NEAR(jump->CurrentPosition().y, 200, 1e-3);
  EXPECT_FLOAT_EQ(jump->CurrentScale(), 1.4f);
}

TEST_F(Layout, StoredValuesOutsideTheSliderRangesAreAppliedAsTheyAre) {
  // 3.5 lies above the limit of 2 that SetScale would enforce. Loading does not clip, so a stored
  // layout comes back unchanged.
  prefs().SetFloat("JUMP_BUTTON_SCALE", 3.5f);
  // The control was enabled when the screen was built, before this value was stored. Switching it
  // off and on makes it load again.
  jump->gameObject().SetActive(false);
  jump->gameObject().SetActive(true);
  EXPECT_FLOAT_EQ(jump->CurrentScale(), 3.5f);
}

TEST_F(Layout, AStoredValueThatIsNotANumberGivesWayToTheDefaultWithAWarning) {
  engine::LogCapture log;
  prefs().SetFloat("JUMP_BUTTON_X", std::numeric_limits<float>::quiet_NaN());
  // Infinity is refused in the same way as NaN. Each value is judged by itself and falls back to
  // its own default with its own warning.
  prefs().SetFloat("JUMP_BUTTON_SCALE", std::numeric_limits<float>::infinity());
  jump->gameObject().SetActive(false);
  jump->gameObject().SetActive(true);
  EXPECT_EQ(jump->CurrentPosition(), Vec2(650, 120));
  EXPECT_FLOAT_EQ(jump->CurrentScale(), 1);
  EXPECT_TRUE(log.Contains("stored JUMP_BUTTON_X is not a number"));
  EXPECT_TRUE(log.Contains("stored JUMP_BUTTON_SCALE is not a number"));
}

TEST_F(Layout, TheLoadedOpacityReachesTheButton) {
  prefs().SetFloat("JUMP_BUTTON_ALPHA", 0.5f);
  jump->gameObject().SetActive(false);
  jump->gameObject().SetActive(true);
  // A control in edit mode does not react as a button, so the fade on pressing can only be seen
  // once edit mode is off.
  manager->TurnOffEditMode();
  Frame();
  auto* group = jump->GetComponent<engine::CanvasGroup>();
  script.TouchBegin(1, {650, 120});
  Frame();
  // The fade multiplies the stored opacity, 0.5 * 0.75 = 0.375, and does not replace it. Lifting
  // the finger must return to 0.5 and not to full opacity.
  EXPECT_FLOAT_EQ(group->alpha, 0.5f * 0.75f) << "pressing fades the stored opacity";
  script.TouchEnd(1, {650, 120});
  Frame();
  EXPECT_FLOAT_EQ(group->alpha, 0.5f);
}

TEST_F(Layout, TwoControlsWithOnePrefixShareTheirLayout) {
  auto* twin = Control("Twin", "JUMP_BUTTON", {10, 10});
  Frame();
  // The finger touches only the first control. The twin, placed at {10, 10}, can reach {600, 100}
  // only by loading the shared keys.
  FingerDrag({650, 120}, {600, 100});
  manager->SaveConfig();  // loads every control of the scene again
  EXPECT_NEAR(twin->CurrentPosition().x, 600, 1e-3);
  EXPECT_NEAR(twin->CurrentPosition().y, 100, 1e-3);
}

// Two runs of the game on one store on disk.
struct LayoutRestart : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "arena-layout-restart";
  // Cleared before the test as well as after it, so files left by an interrupted run cannot supply
  // a layout.
  LayoutRestart() { std::filesystem::remove_all(dir); }
  ~LayoutRestart() override { std::filesystem::remove_all(dir); }
};

TEST_F(LayoutRestart, AnEditedLayoutSurvivesARestartAndShowsInTheMatchControls) {
  {
    // The enclosing block destroys this runtime before the second one opens the directory, so the
    // values found later must have come from disk.
    LayoutScreen screen(true, dir.string());
    screen.Frame();
    screen.FingerDrag({150, 150}, {190, 170});
    screen.manager->SelectMobileInput(screen.stick);
    screen.scale->SetValue(1.25f);
    screen.alpha->SetValue(0.7f);
    // Saved once at the end, so position, scale and opacity are written together after the last
    // slider change.
    screen.manager->SaveConfig();
  }
  // The game starts again and a match shows its controls: a stick with the same key, no manager.
  uitest::UIWorld match;
  match.world.Service<engine::Platform>().mobile = true;
  ASSERT_TRUE(engine::AttachProfileStore(match.world.Service<engine::Preferences>(), dir.string()));
  engine::GameObject* o = match.Element("MatchStick", {0, 0}, {300, 300});
  o->AddComponent<engine::Image>();
  auto* stick = o->AddComponent<game::MobileMovementJoystick>();
  auto* knob = match.ImageAt("Knob", {0, 0}, {100, 100}, o);
  stick->controllerHandler = &knob->rectTransform();
  MobileInputConfig* config = nullptr;
  {
    engine::World::ConstructionScope build(match.world);  // authored fields first, as content builds it
    config = o->AddComponent<MobileInputConfig>();
    config->saveKey = "MOVE_STICK";
    // The default differs from the saved {190, 170}, so a layout that failed to load would show up
    // as {150, 150}.
    config->defaultPosition = {150, 150};
  }
  match.Frame();
  EXPECT_NEAR(config->CurrentPosition().x, 190, 1e-3);
  EXPECT_NEAR(config->CurrentPosition().y, 170, 1e-3);
  EXPECT_FLOAT_EQ(config->CurrentScale(), 1.25f);
  auto* group = o->GetComponent<engine::CanvasGroup>();
  // The test adds no CanvasGroup itself, so its presence depends on the stick's components. The
  // assertion stops the test before the pointer is used.
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(group->alpha, 0.7f) << "the stick idles at the stored opacity";
  EXPECT_FALSE(config->isEditMode);
}

}  // namespace
