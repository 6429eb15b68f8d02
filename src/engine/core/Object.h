#pragma once
// Base of everything a Ref<T> can point at (game objects and components). Each object that has ever
// been handed to a Ref carries a small shared lifeline that is cut when the object is really
// destroyed, so handles can tell. It is made when the first Ref is: most components never get one.
// Objects belong to one World and are touched from the thread stepping it only.
#include <memory>

namespace engine {

struct Lifeline {
  bool alive = true;
};

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() {
    if (lifeline_) lifeline_->alive = false;
  }

  const std::shared_ptr<Lifeline>& lifeline() const {
    if (!lifeline_) lifeline_ = std::make_shared<Lifeline>(Lifeline{!dead_});
    return lifeline_;
  }

 protected:
  // Cuts the lifeline before the memory goes, so handles read empty from the moment of destruction.
  void MarkDead() {
    dead_ = true;
    if (lifeline_) lifeline_->alive = false;
  }

 private:
  mutable std::shared_ptr<Lifeline> lifeline_;
  bool dead_ = false;
};

}  // namespace engine
