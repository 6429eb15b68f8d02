#pragma once
// Stacks the active children of its element in a column (or a row) in sibling order, with padding
// and spacing, before each layout pass: list screens fill a container with entries from a template
// and let it line them up. With fitContent the element's own height (width) grows to hold them all,
// as a scroll view's content needs.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {

ARENA_ENUM(LayoutDirection, Vertical, Horizontal)

class LayoutGroup : public Component {
 public:
  LayoutDirection direction = LayoutDirection::Vertical;
  float spacing = 0;
  Vec4 padding{0, 0, 0, 0};  // left, right, top, bottom
  bool controlChildWidth =
      true;  // vertical: children as wide as the element (minus padding); horizontal: as high
  bool fitContent = false;

  void VisitFields(FieldVisitor& v) override;
  void Arrange();
};

}  // namespace engine
