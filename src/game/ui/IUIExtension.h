#pragma once
// Takes over showing and hiding a screen (animated panels): a component implementing it on the same
// object as a UIBase is called instead of switching the screen's root on and off.
namespace game {

class IUIExtension {
 public:
  virtual ~IUIExtension() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

}  // namespace game
