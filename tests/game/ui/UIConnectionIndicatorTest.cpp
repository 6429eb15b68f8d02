/*
 * Drives the connection badge by calling the network manager's callbacks by hand, then checks
 * whether the badge shows and what it says. The fixture first brings the manager to a standing
 * connection, so a test only has to break it. The indicator is read after a Step that follows the
 * state change, which gives it a frame to catch up.
 */
#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/network/OfflineManagerFixture.h"
#include "game/ui/UIConnectionIndicator.h"

using game::ConnectionState;
using game::UIConnectionIndicator;

namespace {

struct Indicator : nettest::OfflineManager {
  UIConnectionIndicator* indicator = nullptr;

  void SetUp() override {
    // Has to come first, since the lines below use the base fixture's world and manager.
    OfflineManager::SetUp();
    engine::GameObject* hud = world.CreateObject("Hud");
    hud->AddComponent<engine::Canvas>();
    indicator = UIConnectionIndicator::Create(*hud);
    // A connection that stands (nothing answers on the discard port; the test moves the state itself).
    manager->masterAddress = "127.0.0.1";
    manager->masterPort = 9;
    manager->ConnectToMaster();
    manager->OnConnectedToMaster();
    ASSERT_EQ(manager->connectionState(), ConnectionState::ConnectedToSelfHosted);
    Step();
  }
};

TEST_F(Indicator, ABuiltBadgeIsHiddenAtTheTopAndLetsTouchesThrough) {
  ASSERT_TRUE(indicator->badge);
  ASSERT_TRUE(indicator->label);
  EXPECT_FALSE(indicator->Showing());
  auto* rt = indicator->badge->GetComponent<engine::RectTransform>();
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->anchorMin.y, 1.f) << "pinned to the top edge";
  // Both graphics are checked, because either one could catch a touch meant for a control beneath
  // the badge.
  EXPECT_FALSE(indicator->badge->GetComponent<engine::Image>()->raycastTarget);
  EXPECT_FALSE(indicator->label->raycastTarget);
}

TEST_F(Indicator, ShowsReconnectingOnlyWhileTheConnectionIsTakenUpAgain) {
  manager->OnReconnecting(engine::DisconnectCause::ClientTimeout);
  // Checking the manager's own state first separates a wrong transition from a badge that fails to
  // follow it.
  ASSERT_EQ(manager->connectionState(), ConnectionState::Reconnecting);
  Step();
  EXPECT_TRUE(indicator->Showing());
  EXPECT_EQ(indicator->label->text, "Reconnecting…");

  manager->OnRejoinedRoom();
  EXPECT_EQ(manager->connectionState(), ConnectionState::ConnectedToSelfHosted);
  Step();
  EXPECT_FALSE(indicator->Showing());

  // Giving up ends like a disconnect: nothing to show either.
  manager->OnReconnecting(engine::DisconnectCause::ClientTimeout);
  Step();
  ASSERT_TRUE(indicator->Showing());
  manager->OnRejoinFailed(0, "no answer");
  // Both callbacks come before the step, so the badge is judged on the final state, Idle, and not
  // on the moment between them.
  manager->OnDisconnected(engine::DisconnectCause::ClientTimeout);
  Step();
  EXPECT_EQ(manager->connectionState(), ConnectionState::Idle);
  EXPECT_FALSE(indicator->Showing());
}

TEST_F(Indicator, AnAuthoredTextReplacesTheDefault) {
  // Set after Create has built the label, so the indicator must read this field when it reports,
  // not when it is built.
  indicator->reconnectingText = "Reconnecting to the room…";
  manager->OnReconnecting(engine::DisconnectCause::ServerTimeout);
  Step();
  EXPECT_EQ(indicator->label->text, "Reconnecting to the room…");
}

}  // namespace
