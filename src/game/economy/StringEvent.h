#pragma once
// A notification carrying a string that can sit in a copyable record: copies share their subscribers.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"

namespace game {

class StringEvent {
 public:
  StringEvent() : event_(std::make_shared<engine::Event<const std::string&>>()) {}

  [[nodiscard]] engine::Subscription Subscribe(std::function<void(const std::string&)> handler) {
    return event_->Subscribe(std::move(handler));
  }
  void Raise(const std::string& value) const { event_->Raise(value); }
  size_t SubscriberCount() const { return event_->SubscriberCount(); }

 private:
  std::shared_ptr<engine::Event<const std::string&>> event_;
};

}  // namespace game
