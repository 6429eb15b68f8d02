#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/network/NetworkValue.h"

// GCC 12 reports members of the value's variant as maybe uninitialized when a table or an array is
// copied out of an optional here; they are initialised (the sanitizer builds run this test too).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

const engine::NetTypes NO_TYPES;

// A value of each kind goes out and comes back as itself, holds the wire kind its row names, and
// is never read back as a neighbouring kind.
template <typename T>
void ExpectRoundTrip(const T& value) {
  SCOPED_TRACE(engine::NetworkValue<T>::Name());
  const engine::NetValue wire = engine::ToNetValue(value, NO_TYPES).value_or(engine::NetValue());
  EXPECT_STREQ(engine::NetKindName(wire.kind()), engine::NetworkValue<T>::Name());
  EXPECT_TRUE(engine::FromNetValue<T>(wire, NO_TYPES) == value);
  if constexpr (!std::is_same_v<T, int32_t>) {
    EXPECT_FALSE(engine::FromNetValue<int32_t>(wire, NO_TYPES).has_value());
  }
  if constexpr (!std::is_same_v<T, uint8_t>) {
    EXPECT_FALSE(engine::FromNetValue<uint8_t>(wire, NO_TYPES).has_value());
  }
}

TEST(NetworkValue, EveryListedKindTravelsAsItselfAndNamesItsWireKind) {
  ExpectRoundTrip(true);
  ExpectRoundTrip(uint8_t{200});
  ExpectRoundTrip(int32_t{-7});
  ExpectRoundTrip(1.5f);
  ExpectRoundTrip(std::string("text"));
  ExpectRoundTrip(std::vector<int32_t>{1, 2, 3});
  ExpectRoundTrip(engine::Vec3(1, 2, 3));
  ExpectRoundTrip(engine::NetArray{engine::NetValue(int32_t{1}), engine::NetValue("a")});
  ExpectRoundTrip(engine::NetTable{{"k", engine::NetValue(true)}});
  EXPECT_STREQ(engine::NetKindName(engine::NetValue().kind()), "null");
}

TEST(NetworkValue, TheListSaysWhereEachKindMayBeSent) {
  // Remote-call parameters: no byte and no table.
  EXPECT_TRUE(engine::TRAVELS_IN_CALLS<const std::string&>);
  EXPECT_TRUE(engine::TRAVELS_IN_CALLS<engine::NetArray>);
  EXPECT_TRUE(engine::TRAVELS_IN_CALLS<std::vector<int32_t>>);
  EXPECT_FALSE(engine::TRAVELS_IN_CALLS<uint8_t>);
  EXPECT_FALSE(engine::TRAVELS_IN_CALLS<engine::NetTable>);
  // Room and player properties: bool, byte, int, float, text, vector.
  EXPECT_TRUE(engine::TRAVELS_IN_PROPERTIES<uint8_t>);
  EXPECT_TRUE(engine::TRAVELS_IN_PROPERTIES<engine::Vec3>);
  EXPECT_FALSE(engine::TRAVELS_IN_PROPERTIES<std::vector<int32_t>>);
  EXPECT_FALSE(engine::TRAVELS_IN_PROPERTIES<engine::NetArray>);
}

}  // namespace
