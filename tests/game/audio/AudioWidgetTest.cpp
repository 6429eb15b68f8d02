/*
 * Tests the toggle and slider components that tie a widget to a volume group. A FakeWidget
 * supplies the change event and records the value it is told to show. Bind subscribes the
 * component to that event and shows the current setting at once, and raising the event then has to
 * change the manager's setting and the stored preference.
 */
#include <optional>

#include "AudioTestWorld.h"
#include "game/audio/AudioSlider.h"
#include "game/audio/AudioToggle.h"

namespace {

using audiotest::AudioSettingsWorld;
using game::AudioComponentSettingType;

// Stands in for a toggle or slider widget: a change event and the value it shows.
template <typename T>
struct FakeWidget {
  engine::Event<T> valueChanged;
  // Empty until the component shows something, so a value never shown differs from a shown false
  // or 0.
  std::optional<T> shown;
  std::function<void(T)> Show() {
    // Captures this, so the returned callback works only as long as the widget stays where it is.
    return [this](T v) { shown = v; };
  }
};

struct AudioWidgetWorld : AudioSettingsWorld {
  game::AudioManager* manager = AddManager();
};

TEST_F(AudioWidgetWorld, AToggleShowsTheSwitchWhenEnabledAndWritesChanges) {
  // Switched off before binding: the false shown below can then come only from the setting, as a
  // fresh group is on.
  manager->SetVolumeIsOn("BGM", false);
  auto* toggle = world.CreateObject("Music Toggle")->AddComponent<game::AudioToggle>();
  toggle->type = AudioComponentSettingType::Bgm;
  FakeWidget<bool> widget;
  toggle->Bind(widget.valueChanged, widget.Show());
  EXPECT_EQ(widget.shown, false);

  widget.valueChanged.Raise(true);
  EXPECT_TRUE(manager->GetVolumeIsOn("BGM"));
  EXPECT_EQ(prefs.GetInt("SETTING_VOLUME_ON_BGM", -1), 1);

  manager->SetVolumeIsOn("BGM", false);
  // Enabling again makes the toggle read the setting anew, as when a settings page is reopened.
  toggle->SetEnabled(false);
  toggle->SetEnabled(true);
  EXPECT_EQ(widget.shown, false);
}

TEST_F(AudioWidgetWorld, BindingAgainNeverHandlesAChangeTwice) {
  auto* toggle = world.CreateObject("Sfx Toggle")->AddComponent<game::AudioToggle>();
  toggle->type = AudioComponentSettingType::Sfx;
  FakeWidget<bool> widget;
  toggle->Bind(widget.valueChanged, widget.Show());
  toggle->Bind(widget.valueChanged, widget.Show());
  // The second Bind replaces the first subscription. With two of them, the one change below would
  // be written and flushed twice.
  EXPECT_EQ(widget.valueChanged.SubscriberCount(), 1u);
  const int before = flushes;
  widget.valueChanged.Raise(false);
  EXPECT_EQ(flushes, before + 1);
}

TEST_F(AudioWidgetWorld, ADestroyedToggleStopsListening) {
  auto* o = world.CreateObject("Toggle");
  auto* toggle = o->AddComponent<game::AudioToggle>();
  FakeWidget<bool> widget;
  toggle->Bind(widget.valueChanged, widget.Show());
  world.Destroy(o);
  // The destruction has taken effect after one frame, and with it the subscription. The change
  // raised next reaches nobody, so MASTER stays on.
  world.Step(1.0 / 60);
  EXPECT_EQ(widget.valueChanged.SubscriberCount(), 0u);
  widget.valueChanged.Raise(false);
  EXPECT_TRUE(manager->GetVolumeIsOn("MASTER"));
}

TEST_F(AudioWidgetWorld, ASliderRunsFromZeroToOneShowsTheLevelAndWritesChanges) {
  manager->SetVolumeLevelSetting("AMBIENT", 0.35f);
  auto* slider = world.CreateObject("Ambient Slider")->AddComponent<game::AudioSlider>();
  slider->type = AudioComponentSettingType::Ambient;
  FakeWidget<float> widget;
  // Starts outside the expected range, so the check below fails if Bind never sets the limits.
  std::pair<float, float> range{-1, -1};
  slider->Bind(widget.valueChanged, widget.Show(), [&](float lo, float hi) { range = {lo, hi}; });
  EXPECT_EQ(range, std::make_pair(0.f, 1.f));
  EXPECT_EQ(widget.shown, 0.35f);

  widget.valueChanged.Raise(0.8f);
  // With the default maximum rate of 1 the stored setting and the effective level are the same
  // 0.8.
  EXPECT_FLOAT_EQ(prefs.GetFloat("SETTING_VOLUME_LEVEL_AMBIENT", -1), 0.8f);
  EXPECT_FLOAT_EQ(manager->GetVolumeLevel("AMBIENT"), 0.8f);
}

TEST_F(AudioWidgetWorld, WidgetsOfAnotherGroupUseItsId) {
  auto* slider = world.CreateObject("Voice Slider")->AddComponent<game::AudioSlider>();
  slider->type = AudioComponentSettingType::Other;
  // With type Other the id is taken from this field, and it may also name one of the fixed groups.
  slider->otherSettingId = "MASTER";
  // Called directly, without Bind: writing and reading the setting needs no widget.
  slider->OnValueChanged(0.1f);
  EXPECT_FLOAT_EQ(manager->GetVolumeLevelSetting("MASTER"), 0.1f);
  EXPECT_FLOAT_EQ(slider->CurrentValue(), 0.1f);
}

TEST_F(AudioSettingsWorld, WidgetsWithoutAManagerChangeNothing) {
  auto* toggle = world.CreateObject("Toggle")->AddComponent<game::AudioToggle>();
  auto* slider = world.CreateObject("Slider")->AddComponent<game::AudioSlider>();
  toggle->OnValueChanged(false);
  slider->OnValueChanged(0.2f);
  // Without a manager the widgets read off and 0, unlike a fresh install with a manager, which
  // reads on and 1. The changes above are dropped, so no key is created.
  EXPECT_FALSE(toggle->CurrentValue());
  EXPECT_EQ(slider->CurrentValue(), 0.f);
  EXPECT_FALSE(prefs.HasKey("SETTING_VOLUME_ON_MASTER"));
  EXPECT_FALSE(prefs.HasKey("SETTING_VOLUME_LEVEL_MASTER"));
}

}  // namespace
