/*
 * Pins down the text form of a region, code=name@host:port, and of a text that lists one region
 * per line. Single values come first, good and bad, then whole texts, where an error has to point
 * at its line.
 */
#include <gtest/gtest.h>

#include "roomnet/server/RegionConfig.h"

namespace roomnet {
namespace {

TEST(RegionConfigTest, RegionValuesParseIntoCodeNameHostAndPort) {
  std::string error;
  // Spaces at both ends and around the equals sign are dropped, while the one inside the name
  // stays.
  auto r = ParseRegion(" eu = Europe West @127.0.0.1:5056 ", &error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->code, "eu");
  EXPECT_EQ(r->name, "Europe West");
  EXPECT_EQ(r->host, "127.0.0.1");
  EXPECT_EQ(r->port, 5056);
  auto unnamed = ParseRegion("us=@game.example:7000", &error);
  ASSERT_TRUE(unnamed) << error;
  EXPECT_EQ(unnamed->name, "us");
}

TEST(RegionConfigTest, MalformedRegionValuesAreRefusedWithAReason) {
  // Ports 0 and 65536 lie just outside the range, and 12x must fail as a whole, not pass as 12.
  for (const char* bad : {"eu", "eu=Europe", "=Europe@h:1", "eu=Europe@h", "eu=Europe@h:0",
                          "eu=Europe@h:65536", "eu=Europe@h:12x", "eu=Europe@:5"}) {
    std::string error;
    EXPECT_FALSE(ParseRegion(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(RegionConfigTest, ARegionsFileSkipsCommentsAndNamesItsBadLine) {
  std::string error;
  auto list =
      ParseRegionsText("# regions\n\neu=Europe@127.0.0.1:5056\r\nus=America@127.0.0.1:5057\n", &error);
  ASSERT_TRUE(list) << error;
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].code, "us");
  EXPECT_FALSE(ParseRegionsText("eu=Europe@h:1\nbroken\n", &error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  // Two different hosts under one code are still a duplicate.
  EXPECT_FALSE(ParseRegionsText("eu=A@h:1\neu=B@h:2\n", &error));
  EXPECT_NE(error.find("twice"), std::string::npos) << error;
}

}  // namespace
}  // namespace roomnet
