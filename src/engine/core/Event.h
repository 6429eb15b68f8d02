#pragma once
// Synchronous notifications. Subscribe returns a Subscription token; dropping the token (or calling
// Unsubscribe) ends the subscription, so a component that keeps its tokens as members is unsubscribed
// when it is destroyed. Handlers added or removed while the event is being raised take effect from the
// next Raise; a handler removed mid-raise is not called again in that raise.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Unsubscribe();
      cancel_ = std::exchange(o.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Unsubscribe(); }

  void Unsubscribe() {
    if (auto c = std::exchange(cancel_, nullptr)) c();
  }
  bool Active() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : state_(std::make_shared<State>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  [[nodiscard]] Subscription Subscribe(Handler handler) {
    const uint64_t id = ++state_->nextId;
    state_->slots.push_back({id, std::make_shared<Handler>(std::move(handler))});
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, id] {
      if (auto s = weak.lock()) s->Remove(id);
    });
  }

  // The handler runs on the next Raise only, then removes itself.
  [[nodiscard]] Subscription SubscribeOnce(Handler handler) {
    auto holder = std::make_shared<Subscription>();
    std::weak_ptr<Subscription> weak = holder;
    *holder = Subscribe([weak, handler = std::move(handler)](Args... args) {
      auto self = weak.lock();
      if (!self || !self->Active()) return;
      self->Unsubscribe();
      handler(args...);
    });
    return Subscription([holder] { holder->Unsubscribe(); });
  }

  void Raise(Args... args) {
    auto keep = state_;  // the event may be destroyed by a handler
    ++keep->raising;
    const size_t n = keep->slots.size();
    for (size_t i = 0; i < n && i < keep->slots.size(); ++i) {
      auto handler = keep->slots[i].handler;  // shared copy survives removal
      if (handler && *handler) (*handler)(args...);
    }
    if (--keep->raising == 0) keep->Compact();
  }

  size_t SubscriberCount() const {
    size_t n = 0;
    for (auto& s : state_->slots) n += s.handler ? 1 : 0;
    return n;
  }

 private:
  struct Slot {
    uint64_t id;
    std::shared_ptr<Handler> handler;
  };
  struct State {
    std::vector<Slot> slots;
    uint64_t nextId = 0;
    int raising = 0;
    void Remove(uint64_t id) {
      for (auto& s : slots)
        if (s.id == id) s.handler.reset();
      if (raising == 0) Compact();
    }
    void Compact() {
      std::erase_if(slots, [](const Slot& s) { return !s.handler; });
    }
  };
  std::shared_ptr<State> state_;
};

}  // namespace engine
