/*
 * Gives the network tests something to observe: receivers keep what they were called with, and the
 * event listener turns each callback into a line of text. Tests send a call or cause an event,
 * step the worlds, and then read these public members. The records only grow and are not reset
 * between steps, so a count covers the whole life of the component.
 */
#pragma once
// Components and a custom value type that the network binding tests send calls to.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/network/NetworkCallbacks.h"
#include "engine/network/NetworkValue.h"

namespace nettest {

struct NtPoint {
  int32_t x = 0, y = 0;
  bool operator==(const NtPoint&) const = default;
  static constexpr int8_t CODE = 7;
  static std::vector<uint8_t> Encode(const NtPoint& p);
  // Gives nullopt unless there are exactly 8 bytes, the length that Encode produces.
  static std::optional<NtPoint> Decode(std::span<const uint8_t> bytes);
};

// Records every call it receives, with the sender the service reported.
class NtReceiver : public engine::Component {
 public:
  struct Call {
    std::string what;
    int32_t sender = 0;
  };
  std::vector<Call> calls;
  // These fields keep only the latest arguments, and some are shared: RpcValues and RpcServerHit
  // both write lastInt, RpcValues and RpcTen both write lastInts. A default such as 0 looks the
  // same as a received 0, so check the count first.
  int32_t lastInt = 0;
  bool lastBool = false;
  float lastFloat = 0;
  std::string lastText;
  std::vector<int32_t> lastInts;
  engine::Vec3 lastVector{0, 0, 0};
  engine::NetArray lastMixed;
  uint8_t lastByte = 0;
  NtPoint lastPoint;

  void RpcPing();
  void RpcValues(int32_t i, bool b, float f, const std::string& s, std::vector<int32_t> ints, engine::Vec3 v,
                 engine::NetArray mixed);
  void RpcByte(uint8_t b);
  void RpcPoint(NtPoint p);
  void RpcServerHit(int32_t damage);
  void RpcTen(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h,
              int32_t i, int32_t j);

  // Matches the noted name exactly, which has no Rpc prefix: "Ping" counts calls to RpcPing, while
  // "RpcPing" gives 0.
  int Count(const std::string& what) const;

 private:
  void Note(const std::string& what);
};

// A second class on the same object: both hear a call by the name they share.
class NtSecondReceiver : public engine::Component {
 public:
  int pings = 0;
  void RpcPing() { ++pings; }
  // Deliberately not registered.
  void RpcUnlisted() {}
};

// Every network event it hears, as text.
class NtEvents : public engine::NetworkCallbacks {
 public:
  // Kept in the order heard, with repeats, so tests can check sequence as well as presence.
  std::vector<std::string> events;
  // Compares whole entries, details included: after a player named B enters, "PlayerEntered B" is
  // found but "PlayerEntered" is not.
  bool Has(const std::string& e) const;
  void OnConnectedToMaster() override { events.push_back("ConnectedToMaster"); }
  void OnDisconnected(engine::DisconnectCause c) override {
    events.push_back(std::string("Disconnected ") + roomnet::CauseName(c));
  }
  void OnJoinedLobby() override { events.push_back("JoinedLobby"); }
  void OnCreatedRoom() override { events.push_back("CreatedRoom"); }
  void OnJoinedRoom() override { events.push_back("JoinedRoom"); }
  void OnLeftRoom() override { events.push_back("LeftRoom"); }
  // Only the code is kept; the message is left out, so expectations do not depend on its wording.
  void OnJoinRoomFailed(uint16_t code, const std::string&) override {
    events.push_back("JoinRoomFailed " + std::to_string(code));
  }
  void OnPlayerEnteredRoom(const engine::NetworkPlayer& p) override {
    events.push_back("PlayerEntered " + p.nickname);
  }
  void OnPlayerLeftRoom(const engine::NetworkPlayer& p) override {
    events.push_back("PlayerLeft " + p.nickname);
  }
  void OnRoomPropertiesUpdate(const roomnet::Table& t) override {
    // The table is wrapped in a Value to borrow its text form, so an expected entry has to match
    // that format exactly.
    events.push_back("RoomProperties " + roomnet::Value(t).ToString());
  }
  void OnMasterClientSwitched(const engine::NetworkPlayer& p) override {
    events.push_back("MasterSwitched " + p.nickname);
  }
  void OnReconnecting(engine::DisconnectCause c) override {
    events.push_back(std::string("Reconnecting ") + roomnet::CauseName(c));
  }
  void OnRejoinedRoom() override { events.push_back("RejoinedRoom"); }
  void OnRejoinFailed(uint16_t code, const std::string&) override {
    events.push_back("RejoinFailed " + std::to_string(code));
  }
  void OnPlayerInactive(const engine::NetworkPlayer& p) override {
    events.push_back("PlayerInactive " + p.nickname);
  }
  void OnPlayerActive(const engine::NetworkPlayer& p) override {
    events.push_back("PlayerActive " + p.nickname);
  }
};

}  // namespace nettest
