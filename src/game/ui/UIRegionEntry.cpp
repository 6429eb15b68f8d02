/*
 * Fills a region row and keeps its ping display current. SetData stores the region in data_ and
 * writes its code and name; Update then refreshes the ping in data_ from the network service each
 * frame and derives the signs, text and colour from it. A click writes the row's code into the
 * network manager and reconnects.
 */
#include "game/ui/UIRegionEntry.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/network/SimpleNetworkManager.h"
#include "game/ui/UITextFormat.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIRegionEntry);

std::map<std::string, std::string> UIRegionEntry::DefaultRegionNames() {
  return {
      {"asia", "Asia"},        {"au", "Australia"},    {"cae", "Canada, East"}, {"cn", "Chinese Mainland"},
      {"eu", "Europe"},        {"in", "India"},        {"jp", "Japan"},         {"ru", "Russia"},
      {"rue", "Russia, East"}, {"za", "South Africa"}, {"sa", "South America"}, {"kr", "South Korea"},
      {"us", "USA, East"},     {"usw", "USA, West"}};
}

std::string UIRegionEntry::TrimRegionCode(std::string code) {
  while (!code.empty() && (code.back() == '/' || code.back() == '*')) code.pop_back();
  return code;
}

void UIRegionEntry::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, currentSign);
  ARENA_FIELD(v, lowPingSign);
  ARENA_FIELD(v, highPingSign);
  ARENA_FIELD(v, veryHighPingSign);
  ARENA_FIELD(v, lowPingColor);
  ARENA_FIELD(v, highPing);
  ARENA_FIELD(v, highPingColor);
  ARENA_FIELD(v, veryHighPing);
  ARENA_FIELD(v, veryHighPingColor);
  ARENA_FIELD(v, textPing);
  ARENA_FIELD(v, textRegionCode);
  ARENA_FIELD(v, textRegionName);
  ARENA_FIELD(v, showCurrentRegion);
  ARENA_FIELD(v, selectButton);
  ARENA_FIELD(v, regionNames);
}

void UIRegionEntry::Awake() {
  if (!selectButton) selectButton = GetComponent<engine::Button>();
  if (engine::Button* b = selectButton.Get()) click_ = b->onClick.Subscribe([this] { OnClickSelect(); });
}

void UIRegionEntry::SetData(const engine::NetworkRegion& data) {
  data_ = data;
  uitext::SetPlain(textRegionCode.Get(), data.code);
  // Searched with find, because indexing the map with a missing code would add an empty name to
  // it. A code without a name is shown as the code itself.
  const auto name = regionNames.find(data.code);
  uitext::SetPlain(textRegionName.Get(), name == regionNames.end() ? data.code : name->second);
}

engine::Color UIRegionEntry::PingColor(int32_t ping) const {
  // Tested from the highest limit down: with limits of 100 and 200, a ping of 250 also passes the
  // highPing test and would get the wrong colour if that came first.
  if (ping >= veryHighPing) return veryHighPingColor;
  if (ping >= highPing) return highPingColor;
  return lowPingColor;
}

void UIRegionEntry::Update() {
  engine::NetworkService& net = engine::NetworkService::Get(world());
  const std::string current = net.IsConnected() ? TrimRegionCode(net.CurrentRegion()) : std::string();
  // With showCurrentRegion set, the row refills itself when the connected region changes. A code
  // that is not among the enabled regions leaves the previous region in place.
  if (showCurrentRegion && data_.code != current) {
    const auto& enabled = SimpleNetworkManager::Shared(world()).enabledRegions;
    if (const auto it = enabled.find(current); it != enabled.end()) SetData(it->second);
  }
  // The ping measured last, when the service has pinged the region since this row was filled.
  for (const engine::NetworkRegion& r : net.Regions())
    if (r.code == data_.code) data_.pingMs = r.pingMs;
  const int32_t ping = data_.pingMs;
  // A negative ping stands for one not measured: the three ping signs go off, and the text reads
  // "N/A" and keeps its last colour.
  const bool pinged = ping >= 0;
  if (engine::GameObject* o = currentSign.Get()) o->SetActive(!current.empty() && data_.code == current);
  // The three ranges meet without gap or overlap as long as highPing is not above veryHighPing:
  // with 100 and 200, 99 is low, 100 to 199 high, and 200 very high.
  if (engine::GameObject* o = lowPingSign.Get()) o->SetActive(pinged && ping < highPing);
  if (engine::GameObject* o = highPingSign.Get())
    o->SetActive(pinged && ping >= highPing && ping < veryHighPing);
  if (engine::GameObject* o = veryHighPingSign.Get()) o->SetActive(pinged && ping >= veryHighPing);
  if (engine::Text* t = textPing.Get()) {
    t->text = pinged ? uitext::Grouped(ping) + "ms" : "N/A";
    if (pinged) t->color = PingColor(ping);
  }
}

void UIRegionEntry::OnClickSelect() {
  auto* manager = world().Instance<SimpleNetworkManager>();
  if (!manager) return;
  // Stored before connecting, since ConnectToRegion takes no argument, and the old connection is
  // dropped before the new one starts.
  manager->region = data_.code;
  manager->Disconnect();
  manager->ConnectToRegion();
}

}  // namespace game
