// Chat outside a room (the line goes straight to the local chatter): the bubble's text and its two
// seconds, emoticons by id, lines cut to their length, and the chat key opening, keeping and sending
// the field.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputDevice.h"
#include "engine/network/NetworkView.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/network/ChatterEntity.h"
#include "game/ui/UIChat.h"

namespace {

// Step counts below are in these frames: 50 make a second, so 75 are 1.5 s and a two-second
// display lasts about 100.
constexpr double CHATTER_FRAME = 0.02;

struct Chat : ::testing::Test {
  engine::World world;
  // Declared after world, so it is built from a finished world and destroyed before it.
  engine::WorldScope scope{world};
  game::ChatterEntity* chatter = nullptr;
  std::vector<engine::GameObject*> emoticons;

  void SetUp() override {
    engine::GameObject* body = world.CreateObject("Character");
    body->AddComponent<engine::NetworkView>();
    engine::GameObject* bubble = world.CreateObject("Bubble", body);
    engine::GameObject* text = world.CreateObject("Text", bubble);
    text->AddComponent<engine::RectTransform>();
    auto* label = text->AddComponent<engine::Text>();
    for (const char* name : {"Smile", "Heart", "Star"}) emoticons.push_back(world.CreateObject(name, body));
    chatter = body->AddComponent<game::ChatterEntity>();
    chatter->chatBubbleRoot = bubble;
    chatter->chatBubbleText = label;
    for (auto* e : emoticons) chatter->emoticons.emplace_back(e);
    chatter->Awake();  // the references were set after it was made
    Steps(1);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Step(CHATTER_FRAME);
  }
  bool BubbleShown() const { return chatter->chatBubbleRoot->activeSelf(); }
  // Joins the label's runs into one string, so a test compares the whole line however the label
  // has split it up.
  std::string BubbleText() const {
    std::string out;
    for (const auto& run : chatter->chatBubbleText->Runs()) out += run.text;
    return out;
  }
};

TEST_F(Chat, TheOwnChatterIsLocalAndItsBubbleAndEmoticonsStartHidden) {
  EXPECT_EQ(game::ChatterEntity::Local(world), chatter);
  EXPECT_FALSE(BubbleShown());
  for (auto* e : emoticons) EXPECT_FALSE(e->activeSelf()) << e->name();
}

TEST_F(Chat, ANewLineReplacesTheBubbleAndRestartsItsTwoSeconds) {
  chatter->CmdSendChat("hello");
  EXPECT_TRUE(BubbleShown());
  EXPECT_EQ(BubbleText(), "hello");
  Steps(75);  // 1.5 s
  chatter->CmdSendChat("again");
  EXPECT_EQ(BubbleText(), "again");
  Steps(75);  // 3 s after the first line, 1.5 s after the second
  EXPECT_TRUE(BubbleShown());
  // Now 105 frames, or 2.1 s, have passed since the second line, just beyond its two seconds.
  Steps(30);
  EXPECT_FALSE(BubbleShown());
}

TEST_F(Chat, LinesShowAsTypedAndAreCutToTheirLength) {
  // Tags must come out as plain letters. The noparse pair is there because an escape that merely
  // wrapped the line in such tags could be closed by the typed one.
  const std::string typed = "<b>bold?</b> <color=#FF0000>red?</color> <noparse>x</noparse>";
  chatter->CmdSendChat(typed);
  EXPECT_EQ(BubbleText(), typed);

  // 119 letters and a three-byte character fit; the next character does not.
  const std::string line = std::string(119, 'a') + "\xE2\x98\xBA" + "zz";
  // The limit of 120 counts characters, not bytes: 119 letters plus the symbol are 120 characters
  // but 122 bytes. A cut at 120 bytes would split the symbol and leave broken UTF-8.
  chatter->CmdSendChat(line);
  EXPECT_EQ(BubbleText(), std::string(119, 'a') + "\xE2\x98\xBA");
  // Three two-byte characters cut to 2 keep four bytes, again counting characters.
  EXPECT_EQ(game::ChatterEntity::Truncate("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(game::ChatterEntity::Truncate("short", 120), "short");
}

TEST_F(Chat, EmoticonsOutsideTheListDoNothingAndAnotherReplacesTheOneShown) {
  // Three emoticons make 0 to 2 the valid ids, so 3 is the first one past the end and -1 the first
  // below it.
  chatter->CmdSendEmoticon(3);
  chatter->CmdSendEmoticon(-1);
  for (auto* e : emoticons) EXPECT_FALSE(e->activeSelf());
  EXPECT_EQ(chatter->lastShowEmoticon(), nullptr);
  chatter->CmdSendEmoticon(2);
  EXPECT_TRUE(emoticons[2]->activeSelf());
  chatter->CmdSendEmoticon(0);
  EXPECT_TRUE(emoticons[0]->activeSelf());
  EXPECT_FALSE(emoticons[2]->activeSelf());
  EXPECT_EQ(chatter->lastShowEmoticon(), emoticons[0]);
  // 101 frames are 2.02 s, one frame more than the two seconds.
  Steps(101);
  EXPECT_FALSE(emoticons[0]->activeSelf());
}

TEST_F(Chat, TheChatKeyOpensTheFieldKeepsItOpenWhileEmptyAndSendsWhatWasTyped) {
  auto keys = std::make_shared<engine::ScriptedInputDevice>();
  world.Service<engine::Input>().AddDevice(keys);
  engine::GameObject* root = world.CreateObject("ChatRoot");
  root->AddComponent<engine::RectTransform>();
  engine::GameObject* fieldObject = world.CreateObject("Field", root);
  fieldObject->AddComponent<engine::RectTransform>();
  auto* field = fieldObject->AddComponent<engine::InputField>();
  engine::GameObject* ui = world.CreateObject("Chat");
  auto* chat = ui->AddComponent<game::UIChat>();
  chat->enterChatRoot = root;
  chat->enterChatField = field;
  // Called by hand because the root and field were assigned after AddComponent; the check below
  // relies on this call having hidden the root.
  chat->Awake();
  EXPECT_FALSE(root->activeSelf());

  // Holds the key for one frame and leaves it up for another, so that each call is a separate key
  // press and not one long hold.
  auto press = [&] {
    keys->Press(engine::KeyCode::Return);
    Steps(1);
    keys->Release(engine::KeyCode::Return);
    Steps(1);
  };
  press();
  EXPECT_TRUE(root->activeSelf());
  EXPECT_TRUE(chat->enterChatFieldVisible);
  EXPECT_TRUE(field->isFocused());

  // Blanks alone count as an empty line, so the field stays open and no bubble appears.
  field->SetText("   ");
  press();
  EXPECT_TRUE(root->activeSelf()) << "an empty line keeps the field open";
  EXPECT_FALSE(BubbleShown());

  // The outer blanks are trimmed before sending and the inner one stays: "  gg all  " arrives as
  // "gg all". The field is also emptied, so the next opening does not start with old text.
  field->SetText("  gg all  ");
  press();
  EXPECT_FALSE(root->activeSelf());
  EXPECT_FALSE(chat->enterChatFieldVisible);
  EXPECT_EQ(field->text, "");
  EXPECT_TRUE(BubbleShown());
  EXPECT_EQ(BubbleText(), "gg all");
}

}  // namespace
