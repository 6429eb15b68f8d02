/*
 * Hands hand-made window events to a WindowPointerFeed and checks what they do to widgets once the
 * event system has run a frame. Mouse buttons and fingers arrive as separate pointers, while text
 * and keys reach the field that a click has selected.
 */
#include <gtest/gtest.h>

#include "UITestWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/WindowPointerFeed.h"

using engine::Vec2;
using engine::WindowEvent;

namespace {
// Fields that an event kind does not use keep their defaults; text and key are set by the caller
// afterwards.
WindowEvent Event(WindowEvent::Kind kind, Vec2 p = {0, 0}, int button = 0, int finger = 0) {
  WindowEvent e;
  e.kind = kind;
  e.position = p;
  e.button = button;
  e.fingerIndex = finger;
  return e;
}
}  // namespace

TEST(WindowPointerFeed, MouseAndFingersBecomePointers) {
  uitest::UIWorld ui;
  auto* button = ui.Widget<engine::Button>("Button", {200, 200}, {100, 40});
  int clicks = 0;
  auto s = button->onClick.Subscribe([&] { ++clicks; });
  engine::WindowPointerFeed feed(ui.world.Service<engine::Window>(), ui.events());
  using K = WindowEvent::Kind;
  feed.Handle(Event(K::MouseMove, {200, 200}));
  feed.Handle(Event(K::MouseDown, {200, 200}));
  feed.Handle(Event(K::MouseUp, {200, 200}));
  ui.Frame();
  EXPECT_EQ(clicks, 1);
  // A right click is pointer -2 and presses no button.
  feed.Handle(Event(K::MouseDown, {200, 200}, 1));
  feed.Handle(Event(K::MouseUp, {200, 200}, 1));
  ui.Frame();
  EXPECT_EQ(clicks, 1);
  // The mouse pointer is still known after its release, unlike a finger's, which is checked below.
  EXPECT_NE(ui.events().Pointer(-2), nullptr);
  // A finger is its own pointer; it is gone once lifted.
  feed.Handle(Event(K::TouchDown, {200, 200}, 0, 1));
  ui.Frame();
  EXPECT_TRUE(button->isPressed());
  feed.Handle(Event(K::TouchUp, {200, 200}, 0, 1));
  ui.Frame();
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(ui.events().Pointer(1), nullptr);
  // Losing the focus cancels a press without a click.
  feed.Handle(Event(K::TouchDown, {200, 200}, 0, 0));
  // Press and loss of focus fall into the same frame, and still no click comes out.
  feed.Handle(Event(K::FocusLost));
  ui.Frame();
  EXPECT_FALSE(button->isPressed());
  EXPECT_EQ(clicks, 2);
  // A release nobody pressed is dropped.
  feed.Handle(Event(K::TouchUp, {200, 200}, 0, 3));
  ui.Frame();
  EXPECT_EQ(clicks, 2);
}

TEST(WindowPointerFeed, TypingReachesTheSelectedField) {
  uitest::UIWorld ui;
  auto* field = ui.Widget<engine::InputField>("Field", {300, 300}, {200, 30});
  engine::WindowPointerFeed feed(ui.world.Service<engine::Window>(), ui.events());
  using K = WindowEvent::Kind;
  // Click, text and Backspace are all handled before the single frame, so their order must
  // survive: the click has to focus the field before "ab" arrives, and Backspace then leaves "a".
  feed.Handle(Event(K::MouseDown, {300, 300}));
  feed.Handle(Event(K::MouseUp, {300, 300}));
  WindowEvent text = Event(K::TextInput);
  text.text = "ab";
  feed.Handle(text);
  WindowEvent back = Event(K::KeyDown);
  back.key = engine::Key::Backspace;
  feed.Handle(back);
  ui.Frame();
  EXPECT_EQ(field->text, "a");
  EXPECT_TRUE(field->isFocused());
}
