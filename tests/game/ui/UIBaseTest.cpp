/*
 * Exercises the show and hide behaviour of UI screens and of the message dialog built on them.
 * Each test builds its own world, attaches the component to an object, calls Show or Hide, and
 * compares the root's active flag with the logged notifications. Much depends on when the creation
 * step runs: a ConstructionScope, or an object that has never been active, holds it back until the
 * fields and subscriptions are in place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/ui/IUIExtension.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIMessageDialog.h"

namespace {

// Member order matters: the scope needs a live world, and the subscriptions, declared last, are
// destroyed before the log their callbacks write to.
struct Screens {
  engine::World world;
  engine::WorldScope scope{world};
  std::vector<std::string> log;
  std::vector<engine::Subscription> subs;

  // The callbacks capture `this`, so a Screens object must stay where it is once it watches
  // something; the name is copied into them.
  void Watch(game::UIBase* ui, const std::string& name) {
    subs.push_back(ui->onShow.Subscribe([this, name] { log.push_back(name + ":show"); }));
    subs.push_back(ui->onHide.Subscribe([this, name] { log.push_back(name + ":hide"); }));
  }
};

// An animated panel's extension: records the calls it takes over.
class SlideIn : public engine::Component, public game::IUIExtension {
 public:
  std::vector<std::string> calls;
  void Show() override { calls.push_back("Show"); }
  void Hide() override { calls.push_back("Hide"); }
};

}  // namespace

TEST(UIBase, HideOnAwakeRaisesOnHideOnceAndStartsHidden) {
  Screens s;
  auto* o = s.world.CreateObject("Shop");
  game::UIBase* ui;
  {
    // The creation step waits for this scope to close. Without it the step would run inside
    // AddComponent, before hideOnAwake is set and before anyone listens for the hide.
    engine::World::ConstructionScope scope(s.world);
    ui = o->AddComponent<game::UIBase>();
    ui->hideOnAwake = true;
    s.Watch(ui, "Shop");
  }
  EXPECT_EQ(s.log, std::vector<std::string>{"Shop:hide"});
  EXPECT_TRUE(ui->isAwaken());
  EXPECT_FALSE(ui->IsVisible());
  EXPECT_FALSE(o->activeSelf());
  // Showing the root wakes nothing twice.
  ui->Show();
  EXPECT_EQ(s.log, (std::vector<std::string>{"Shop:hide", "Shop:show"}));
  EXPECT_TRUE(ui->IsVisible());
}

TEST(UIBase, ShowBeforeCreationIsNotUndoneByTheCreationStep) {
  Screens s;
  auto* o = s.world.CreateObject("Dialog");
  o->SetActive(false);  // never active yet: its creation step has not run
  game::UIBase* ui = o->AddComponent<game::UIBase>();
  ui->hideOnAwake = true;
  s.Watch(ui, "Dialog");
  EXPECT_FALSE(ui->isAwaken());
  ui->Show();  // activates the root, which runs the creation step
  EXPECT_TRUE(ui->isAwaken());
  EXPECT_TRUE(ui->IsVisible());
  EXPECT_TRUE(o->activeInHierarchy());
  // There is no "Dialog:hide" entry: the creation step that ran inside Show must skip the hide
  // that hideOnAwake asks for.
  EXPECT_EQ(s.log, std::vector<std::string>{"Dialog:show"});
  // A further frame catches a hide that was merely postponed.
  s.world.Step(1.0 / 60);
  EXPECT_TRUE(ui->IsVisible());
}

TEST(UIBase, RootDefaultsToItsOwnObjectAndIsSwitchedAfterTheNotification) {
  Screens s;
  auto* holder = s.world.CreateObject("Menu");
  auto* panel = s.world.CreateObject("Panel", holder);
  auto* ui = holder->AddComponent<game::UIBase>();
  // With a child as root, Hide switches off the panel alone and the holder carrying the component
  // stays active.
  ui->root = panel;
  bool activeDuringHide = false;
  auto sub = ui->onHide.Subscribe([&] { activeDuringHide = panel->activeSelf(); });
  ui->Hide();
  EXPECT_TRUE(activeDuringHide);  // raised before the root changes
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(holder->activeSelf());
  EXPECT_FALSE(ui->IsVisible());
  // Raised also when already hidden.
  int hides = 0;
  // Subscribed after the first Hide, so the count of 1 comes from the repeated call alone.
  auto count = ui->onHide.Subscribe([&] { ++hides; });
  ui->Hide();
  EXPECT_EQ(hides, 1);
  // Only the root's own flag counts, not its parents'.
  ui->Show();
  holder->SetActive(false);
  EXPECT_TRUE(ui->IsVisible());
}

TEST(UIBase, MoveToLastSiblingBringsTheRootToTheFront) {
  Screens s;
  auto* canvas = s.world.CreateObject("Canvas");
  auto* a = s.world.CreateObject("A", canvas);
  s.world.CreateObject("B", canvas);
  auto* ui = a->AddComponent<game::UIBase>();
  ui->moveToLastSiblingOnShow = true;
  // A was created before B, so it starts at index 0; the last of two siblings is index 1.
  EXPECT_EQ(a->transform().GetSiblingIndex(), 0);
  ui->Show();
  EXPECT_EQ(a->transform().GetSiblingIndex(), 1);
}

TEST(UIBase, AnExtensionTakesOverShowingAndHiding) {
  Screens s;
  auto* o = s.world.CreateObject("Panel");
  // Attached before the first Show or Hide, because the result of the first lookup is kept.
  auto* ext = o->AddComponent<SlideIn>();
  auto* ui = o->AddComponent<game::UIBase>();
  s.Watch(ui, "Panel");
  ui->Hide();
  EXPECT_TRUE(o->activeSelf());  // left alone
  EXPECT_TRUE(ui->IsVisible());  // the root's unchanged state
  ui->Show();
  EXPECT_EQ(ext->calls, (std::vector<std::string>{"Hide", "Show"}));
  EXPECT_EQ(s.log, (std::vector<std::string>{"Panel:hide", "Panel:show"}));
  EXPECT_EQ(ui->UIExtension(), static_cast<game::IUIExtension*>(ext));
}

TEST(UIBase, TheExtensionIsLookedUpOnceAndNoneIsRemembered) {
  Screens s;
  auto* o = s.world.CreateObject("Panel");
  auto* ui = o->AddComponent<game::UIBase>();
  // This query fixes the answer at "none"; Hide below then uses the remembered answer and switches
  // the object off itself.
  EXPECT_EQ(ui->UIExtension(), nullptr);
  o->AddComponent<SlideIn>();  // too late: "none" was remembered
  ui->Hide();
  EXPECT_FALSE(o->activeSelf());
}

TEST(UIMessageDialog, ShowPutsTheMessageInItsTextThenShows) {
  Screens s;
  auto* o = s.world.CreateObject("Message");
  auto* textObj = s.world.CreateObject("Text", o);
  auto* text = textObj->AddComponent<engine::Text>();
  game::UIMessageDialog* dialog;
  {
    engine::World::ConstructionScope scope(s.world);
    dialog = o->AddComponent<game::UIMessageDialog>();
    dialog->hideOnAwake = true;
    dialog->textMessage = text;
  }
  EXPECT_FALSE(dialog->IsVisible());
  std::string shownText;
  auto sub = dialog->onShow.Subscribe([&] { shownText = text->text; });
  dialog->Show("Cannot buy item.");
  EXPECT_EQ(shownText, "Cannot buy item.");  // in place before onShow
  EXPECT_TRUE(dialog->IsVisible());
  // Without a text element the dialog still shows.
  dialog->textMessage.Reset();
  // Hidden first, so that being visible afterwards can only come from the second Show.
  dialog->Hide();
  dialog->Show("ignored");
  EXPECT_TRUE(dialog->IsVisible());
  EXPECT_EQ(text->text, "Cannot buy item.");
}
