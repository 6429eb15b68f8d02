#pragma once
// Ref<T>: a weak handle to a game object or component. It reads as empty once its target has been
// destroyed (at the end of the frame in which Destroy was called), so game code may keep it across
// frames where a raw pointer would dangle.
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : target_(target), life_(target ? target->lifeline() : nullptr) {}
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  T* Get() const { return life_ && life_->alive ? target_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  void Reset() {
    target_ = nullptr;
    life_.reset();
  }

 private:
  T* target_ = nullptr;
  std::shared_ptr<const Lifeline> life_;
};

}  // namespace engine
