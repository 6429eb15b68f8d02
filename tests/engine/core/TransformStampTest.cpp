/*
 * Checks the stamps that let a reader tell whether a transform was written since it last looked.
 * StampNow gives the current counter value, stamp the last write to the transform itself, and
 * HierarchyStamp also takes in writes to its ancestors. The pattern is to remember StampNow and
 * later test for a stamp greater than it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace {

using engine::Quat;
using engine::Transform;
using engine::Vec3;

TEST(TransformStamps, EveryKindOfWriteStampsEvenWithTheSameValues) {
  engine::World w;
  auto* parent = w.CreateObject("parent");
  auto* other = w.CreateObject("other");
  // One object goes through all the cases in turn, so their order matters: the last case puts it
  // back under the parent that the case before it took away.
  auto* o = w.CreateObject("o", parent);
  struct Case {
    std::string name;
    std::function<void(Transform&)> write;
  };
  // Several cases write back the value just read, because a stamp records that a write happened,
  // not that the value changed.
  const std::vector<Case> cases = {
      {"SetLocalPosition", [](Transform& t) { t.SetLocalPosition(t.localPosition()); }},
      {"SetLocalRotation", [](Transform& t) { t.SetLocalRotation(t.localRotation()); }},
      {"SetLocalScale", [](Transform& t) { t.SetLocalScale(t.localScale()); }},
      {"SetLocalEulerAngles", [](Transform& t) { t.SetLocalEulerAngles(Vec3(0, 30, 0)); }},
      {"SetPosition", [](Transform& t) { t.SetPosition(t.position()); }},
      {"SetRotation", [](Transform& t) { t.SetRotation(t.rotation()); }},
      {"SetPositionAndRotation",
       [](Transform& t) { t.SetPositionAndRotation(Vec3(1, 2, 3), Quat(1, 0, 0, 0)); }},
      {"LookAt", [](Transform& t) { t.LookAt(Vec3(0, 0, 10)); }},
      {"Translate", [](Transform& t) { t.Translate(Vec3(0)); }},
      {"Rotate", [](Transform& t) { t.Rotate(Vec3(0, 10, 0)); }},
      {"SetParent", [&](Transform& t) { t.SetParent(&other->transform()); }},
      {"SetParent back, pose kept", [&](Transform& t) { t.SetParent(&parent->transform(), false); }},
  };
  for (const Case& c : cases) {
    const uint64_t before = o->transform().StampNow();
    // Nothing has been written since the counter was read, so no stamp may be ahead of it yet.
    EXPECT_LE(o->transform().HierarchyStamp(), before) << c.name;
    c.write(o->transform());
    EXPECT_GT(o->transform().stamp(), before) << c.name;
    EXPECT_GT(o->transform().HierarchyStamp(), before) << c.name;
  }
}

TEST(TransformStamps, ReadsLeaveStampsAloneAndAncestorsCountForTheHierarchy) {
  engine::World w;
  auto* root = w.CreateObject("root");
  auto* middle = w.CreateObject("middle", root);
  auto* leaf = w.CreateObject("leaf", middle);
  auto* sibling = w.CreateObject("sibling", root);
  const uint64_t seen = leaf->transform().StampNow();
  // Reading poses, matrices and the hierarchy writes nothing.
  (void)leaf->transform().position();
  (void)leaf->transform().rotation();
  (void)leaf->transform().lossyScale();
  (void)leaf->transform().localToWorldMatrix();
  (void)leaf->transform().root();
  // Were reads to advance the counter, merely looking at a pose would pass for a change.
  EXPECT_EQ(leaf->transform().StampNow(), seen);
  // A sibling's change is not the leaf's; a grandparent's is.
  sibling->transform().SetLocalPosition(Vec3(5, 0, 0));
  EXPECT_LE(leaf->transform().HierarchyStamp(), seen);
  EXPECT_LE(middle->transform().HierarchyStamp(), seen);
  root->transform().SetLocalScale(Vec3(2));
  // Scaling the root moves the leaf in the world, so the leaf's hierarchy stamp must rise although
  // its local values are untouched.
  EXPECT_GT(leaf->transform().HierarchyStamp(), seen);
  EXPECT_LE(leaf->transform().stamp(), seen);  // its own transform was not written
}

TEST(TransformStamps, ClonesAndEachWorldCountApart) {
  engine::World a, b;
  auto* original = a.CreateObject("original");
  original->transform().SetLocalPosition(Vec3(1, 2, 3));
  const uint64_t seen = a.roots().front()->transform().StampNow();
  // Another runtime's writes do not move this one's counter.
  b.CreateObject("elsewhere")->transform().SetLocalPosition(Vec3(9));
  // Each World has its own counter, so stamps from two Worlds must not be compared.
  EXPECT_EQ(original->transform().StampNow(), seen);
  engine::GameObject* clone = a.Instantiate(*original);
  // A clone copies the pose but not the old stamp: it counts as freshly written, so a reader
  // holding an earlier value notices it.
  EXPECT_GT(clone->transform().stamp(), seen);
  EXPECT_EQ(clone->transform().localPosition(), Vec3(1, 2, 3));
}

}  // namespace
