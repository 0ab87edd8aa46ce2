/*
 * Runs record_kind over a table of prefixes and expects the kind that the header's two lists give,
 * with segment for everything else.
 */
#include "exchange/records.h"

#include <gtest/gtest.h>

#include <string>

TEST(RecordKinds, ByTheFirstTwoBytes) {
  // The odd rows probe the range checks: in "c\xe9" the second byte gives 233 - 97 = 136, not
  // below 26, and the NUL of "" wraps to a huge unsigned value.
  const struct {
    const char* s;
    RecordKind kind;
  } rows[] = {
      {"pt", rk_positioned}, {"ci", rk_positioned}, {"ch", rk_positioned},
      {"cv", rk_positioned}, {"cs", rk_positioned}, {"cr", rk_positioned},
      {"co", rk_positioned}, {"cp", rk_positioned}, {"ct", rk_positioned},
      {"ctext", rk_positioned},  // the rest of the token does not count
      {"lg", rk_attribute}, {"ly", rk_attribute}, {"lt", rk_attribute},
      {"lc", rk_attribute}, {"cn", rk_attribute}, {"pn", rk_attribute},
      {"lg10", rk_attribute},
      {"c", rk_segment}, {"", rk_segment}, {"cq", rk_segment}, {"za", rk_segment},
      {"CI", rk_segment}, {"Ci", rk_segment}, {"cI", rk_segment},  // lower case only
      {"-ci", rk_segment}, {"1.5", rk_segment}, {"hs", rk_segment},
      {"c\xe9", rk_segment}, {"\x83\x74", rk_segment},
  };
  for (const auto& row : rows) EXPECT_EQ(record_kind(row.s), row.kind) << '"' << row.s << '"';
  // A byte 0 ends the prefix.
  EXPECT_EQ(record_kind(std::string("c\0i", 3).c_str()), rk_segment);
}
