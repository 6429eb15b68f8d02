#pragma once
// Tells the player how a watched video went, in the message dialog: what a finished rewarded video
// gave ("You got 100 Gold!"), that a skipped one gives nothing, that none could be shown. It listens to
// the watch-ads button on its own object (or `watchAdsButton`). An empty message shows no dialog.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/economy/MonetizationManager.h"

namespace game {

class UIMessageDialog;
class UIWatchAdsButton;
struct AdsReward;

class UIAdRewardFeedback : public engine::Component {
 public:
  engine::Ref<UIWatchAdsButton> watchAdsButton;  // default: the one on this object
  engine::Ref<UIMessageDialog> messageDialog;    // default: the one in the scene
  // Shown for a finished video that granted no reward this screen knows of (a bonus video, say).
  std::string messageFinished;
  std::string messageSkipped = "Watch the whole video to get the reward.";
  std::string messageFailed = "No video is ready right now. Try again in a moment.";

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  // The text the dialog shows for an outcome; "" shows nothing.
  std::string MessageFor(MonetizationManager::RemakeShowResult result) const;
  // "You got 100 Gold and Knight!"; "" for an empty reward.
  static std::string DescribeReward(const AdsReward& reward);

 private:
  void OnResult(MonetizationManager::RemakeShowResult result);
  engine::Subscription result_;
};

}  // namespace game
