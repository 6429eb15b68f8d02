/*
 * Checks how a registry turns game types into coded values and back, and what it refuses. The
 * tests start from a registry that knows Stats under code 0, then try a round trip through the
 * wire format, clashing registrations, and values whose code or payload does not fit.
 */
#include <gtest/gtest.h>

#include "roomnet/protocol/CustomTypeRegistry.h"
#include "roomnet/protocol/Wire.h"

namespace roomnet {
namespace {

// A stand-in for a game record with a fixed-size payload.
struct Stats {
  int16_t a = 0;
  uint8_t b = 0;
  bool operator==(const Stats&) const = default;
};

CustomTypeRegistry MakeRegistry() {
  CustomTypeRegistry registry;
  EXPECT_TRUE(registry.Register<Stats>(
      0,
      [](const Stats& s) {
        // Low byte first: a = -2 is 0xFFFE, so Stats{-2, 9} becomes FE FF 09.
        return std::vector<uint8_t>{static_cast<uint8_t>(s.a & 0xFF), static_cast<uint8_t>((s.a >> 8) & 0xFF),
                                    s.b};
      },
      [](std::span<const uint8_t> bytes) -> std::optional<Stats> {
        // Guards the indexing below and makes any other length a rejected payload.
        if (bytes.size() != 3) return std::nullopt;
        // FE and FF join to 65534, which the cast turns back into -2.
        return Stats{static_cast<int16_t>(bytes[0] | (bytes[1] << 8)), bytes[2]};
      }));
  return registry;
}

TEST(CustomTypeRegistryTest, ARegisteredTypeTravelsAsItsCode) {
  CustomTypeRegistry registry = MakeRegistry();
  std::optional<Value> v = registry.ToValue(Stats{-2, 9});
  ASSERT_TRUE(v.has_value());
  ASSERT_NE(v->GetCustom(), nullptr);
  EXPECT_EQ(v->GetCustom()->code, 0);

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(EncodeValue(*v, bytes));
  Value back;
  ASSERT_TRUE(DecodeValue(bytes, back));
  EXPECT_EQ(registry.FromValue<Stats>(back), (Stats{-2, 9}));
  EXPECT_TRUE(registry.Accepts(back));
}

TEST(CustomTypeRegistryTest, CodesAndTypesAreTakenOnce) {
  CustomTypeRegistry registry = MakeRegistry();
  auto encode = [](const int&) { return std::vector<uint8_t>{}; };
  auto decode = [](std::span<const uint8_t>) -> std::optional<int> { return 0; };
  EXPECT_FALSE(registry.Register<int>(0, encode, decode)) << "code 0 is taken";
  EXPECT_FALSE(registry.Register<int>(100, encode, decode)) << "codes above 99 are the protocol's";
  EXPECT_FALSE(registry.Register<int>(-1, encode, decode));
  // Succeeds only because the refused attempts above left int unregistered.
  EXPECT_TRUE(registry.Register<int>(5, encode, decode));
  EXPECT_FALSE(registry.Register<int>(6, encode, decode)) << "a type has one code";
}

TEST(CustomTypeRegistryTest, UnknownCodesAndRejectedPayloadsAreNotAccepted) {
  CustomTypeRegistry registry = MakeRegistry();
  EXPECT_FALSE(registry.Accepts(Value(CustomBytes{7, {1, 2, 3}})));
  EXPECT_FALSE(registry.Accepts(Value(CustomBytes{0, {1, 2}})));  // the decoder wants 3 bytes
  // The bad payload sits in a table inside the array, so the check has to go into nested values.
  EXPECT_FALSE(registry.AcceptsAll(Array{Value(int32_t{1}), Value(Table{{"k", Value(CustomBytes{0, {}})}})}));
  EXPECT_TRUE(registry.AcceptsAll(Array{Value(int32_t{1}), Value(CustomBytes{0, {1, 2, 3}})}));
  EXPECT_FALSE(registry.FromValue<Stats>(Value(int32_t{3})).has_value());
  EXPECT_FALSE(registry.ToValue(3.0).has_value()) << "double is not registered";
}

}  // namespace
}  // namespace roomnet
