#pragma once
// One row of the region list: the region's code and name, its ping coloured by how high it is, a
// low / high / very high sign, and a sign on the region this client is connected to. Its button
// connects to the row's region (disconnecting first).
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/network/NetworkTypes.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class UIRegionEntry : public engine::Component {
 public:
  engine::Ref<engine::GameObject> currentSign;
  engine::Ref<engine::GameObject> lowPingSign;
  engine::Ref<engine::GameObject> highPingSign;
  engine::Ref<engine::GameObject> veryHighPingSign;
  engine::Color lowPingColor{0.24f, 0.86f, 0.52f, 1};
  int32_t highPing = 100;  // ms
  engine::Color highPingColor{1, 0.76f, 0.2f, 1};
  int32_t veryHighPing = 200;  // ms
  engine::Color veryHighPingColor{1, 0.35f, 0.37f, 1};
  engine::Ref<engine::Text> textPing;
  engine::Ref<engine::Text> textRegionCode;
  engine::Ref<engine::Text> textRegionName;
  bool showCurrentRegion = false;
  engine::Ref<engine::Button> selectButton;  // default: the button on this object
  std::map<std::string, std::string> regionNames = DefaultRegionNames();

  static std::map<std::string, std::string> DefaultRegionNames();
  // The region code with every trailing "/" and "*" removed (a code reported as eu/* is eu).
  static std::string TrimRegionCode(std::string code);

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

  void SetData(const engine::NetworkRegion& data);
  const engine::NetworkRegion& Data() const { return data_; }
  void OnClickSelect();
  // The colour of a ping: low below highPing, high from highPing, very high from veryHighPing.
  engine::Color PingColor(int32_t ping) const;

 private:
  engine::NetworkRegion data_;
  engine::Subscription click_;
};

}  // namespace game
