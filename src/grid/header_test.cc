#include <gtest/gtest.h>

#include <string>

#include "exchange/exchange_testing.h"
#include "grid/grid.h"
#include "grid/grid_internal.h"

namespace {

CopyJob job;

Status scan(const std::string& header) {
  job_init(&job, 0, 0, 0, 0);
  TestInput in(header, &job.fpi);
  return header_scan(&job);
}

const char kScales[] = "hs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n";

}  // namespace

TEST(GroupNumber, Hexadecimal) {
  struct Row {
    const char* token;
    int want;
  } rows[] = {
      {"lg0", 0}, {"lgA", 10}, {"lga", 10}, {"lgF", 15}, {"lg", 0},
      {"lg10", 16}, {"lg0x1f", 31}, {"lg0X", 0}, {"lg-1", -1}, {"lg+2", 2},
      {"lg3z", 3}, {"lgz", 0}, {"lgFFFFF", -1},  // low 16 bits
      {"lg123456789ABCDEF", 0x789A},            // ten characters only
  };
  for (const Row& r : rows) {
    job_init(&job, 0, 0, 0, 0);
    for (int g = 0; g < kGroups; g++) job.hs[g] = static_cast<float>(g + 1);
    job.lg1f = -1.0f;
    bool in_table = select_group(&job, r.token);
    EXPECT_EQ(job.lgi, r.want) << r.token;
    EXPECT_EQ(in_table, r.want >= 0 && r.want < kGroups) << r.token;
    // A group outside the table leaves the current scale as it was.
    EXPECT_EQ(job.lg1f, in_table ? static_cast<float>(r.want + 1) : -1.0f) << r.token;
  }
  // The value characters are kept as cut.
  select_group(&job, "lg123456789ABCDEF");
  EXPECT_STREQ(job.bb, "123456789A");
}

TEST(HeaderScan, DefaultsWithoutItems) {
  ASSERT_EQ(scan("abc\n#\nhp1 5 5\n"), st_ok);
  EXPECT_EQ(job.hp1xf, 0.0f);
  EXPECT_EQ(job.hp1yf, 0.0f);
  EXPECT_EQ(job.hp2xf, 10.0f);
  EXPECT_EQ(job.hp2yf, 0.0f);
  EXPECT_EQ(job.lgnon, 0);
  EXPECT_EQ(job.lgf, 0.0f);
}

TEST(HeaderScan, ScalesGroupsAndRememberedTokens) {
  ASSERT_EQ(scan(std::string(kScales) + "lg2 ly1 lt3 lc4\nlg5 ly9 lcXYZLONG\n#\nlg7\n"), st_ok);
  EXPECT_EQ(job.hs[15], 16.0f);
  EXPECT_EQ(job.lgf, 3.0f);   // the first group names the reference
  EXPECT_EQ(job.lg1f, 6.0f);  // the last one is current
  EXPECT_STREQ(job.lgs.s, "lg2");
  EXPECT_STREQ(job.lys.s, "ly1");
  EXPECT_STREQ(job.lts.s, "lt3");
  EXPECT_STREQ(job.lcs.s, "lc4");
}

TEST(HeaderScan, LongAttributeTokensAreRememberedWhole) {
  ASSERT_EQ(scan("lyLONGLAYERNAME\n#\n"), st_ok);
  EXPECT_STREQ(job.lys.s, "lyLONGLAYERNAME");
}

TEST(HeaderScan, GroupsOutsideTheTableAndBeforeTheScales) {
  ASSERT_EQ(scan(std::string("lg1\n") + kScales + "lg10\n#\n"), st_ok);
  EXPECT_EQ(job.lgf, 0.0f);   // the table was still all 0.0
  EXPECT_EQ(job.lg1f, 0.0f);  // lg10 reads no scale: lg1f keeps its value
  EXPECT_STREQ(job.lgs.s, "lg1");
  ASSERT_EQ(scan(std::string(kScales) + "lg10 lg3\n#\n"), st_ok);
  EXPECT_EQ(job.lgf, 0.0f);   // taken by lg10, which has no scale
  EXPECT_EQ(job.lg1f, 4.0f);
  EXPECT_STREQ(job.lgs.s, "lg10");
}

TEST(HeaderScan, ScaleReadsFailOneByOne) {
  ASSERT_EQ(scan("hs 1 - 3\n#\n"), st_ok);
  EXPECT_EQ(job.hs[0], 1.0f);
  EXPECT_EQ(job.hs[1], 0.0f);  // the second read uses up "-" and fails
  EXPECT_EQ(job.hs[2], 3.0f);  // the third goes on behind it
}

TEST(HeaderScan, ReferencePointsAndTheShift) {
  struct Row {
    const char* header;
    float x1, y1, x2, y2;
  } rows[] = {
      {"hp2 0 7\n#\n", 0, 0, 10, 7},          // equal to hp1's x: shifted
      {"hp1 3 4\nhp2 3 9\n#\n", 3, 4, 13, 9},
      {"hp2 3 9\nhp1 3 4\n#\n", 3, 4, 3, 9},  // hp1 came later: no shift
      {"hp1 1 2 hp2 5\n#\n", 1, 2, 5, 0},     // a short group keeps the rest
      {"hp1 1 x hp2 5 6\n#\n", 1, 0, 5, 6},
      {"# hp1 1 1\n#\n", 0, 0, 10, 0},        // a line starting with # ends the scan
  };
  for (const Row& r : rows) {
    ASSERT_EQ(scan(r.header), st_ok) << r.header;
    EXPECT_EQ(job.hp1xf, r.x1) << r.header;
    EXPECT_EQ(job.hp1yf, r.y1) << r.header;
    EXPECT_EQ(job.hp2xf, r.x2) << r.header;
    EXPECT_EQ(job.hp2yf, r.y2) << r.header;
  }
}

TEST(HeaderScan, ShiftLostToRounding) {
  ASSERT_EQ(scan("hp1 1e9 0\nhp2 1e9 5\n#\n"), st_ok);
  EXPECT_EQ(job.hp2xf, job.hp1xf);  // 1e9 + 10 rounds back to 1e9
}
