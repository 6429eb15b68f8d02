#pragma once
// Base of everything a Ref<T> can point at (game objects and components). Each object carries a
// small shared lifeline that is cut when the object is really destroyed, so handles can tell.
#include <memory>

namespace engine {

struct Lifeline {
  bool alive = true;
};

class Object {
 public:
  Object() : lifeline_(std::make_shared<Lifeline>()) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { lifeline_->alive = false; }

  const std::shared_ptr<Lifeline>& lifeline() const { return lifeline_; }

 protected:
  // Cuts the lifeline before the memory goes, so handles read empty from the moment of destruction.
  void MarkDead() { lifeline_->alive = false; }

 private:
  std::shared_ptr<Lifeline> lifeline_;
};

}  // namespace engine
