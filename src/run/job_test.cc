#include "run/job.h"

#include <gtest/gtest.h>

#include <string>

TEST(Mid, CutsAndClamps) {
  struct Row {
    const char* src;
    int16_t a, b;
    const char* want;
  } rows[] = {
      {"/x12.5", 1, 2, "/x"},
      {"/x12.5", 3, 10, "12.5"},  // shortened to the end of the text
      {"/x", 3, 10, ""},          // the start lies past the end
      {"x", 1, 2, "x"},           // one character, two asked for
      {"", 1, 2, ""},
      {"", 0, 0, ""},
      {"abc", 0, 2, ""},          // a = 0
      {"abc", -1, 5, ""},         // negative a
      {"abc", 2, 0, ""},          // b = 0
      {"abc", 2, -3, ""},
      {"lgA", 3, 10, "A"},
      {"abcdef", 2, 3, "bcd"},
      {"abc", 3, 1, "c"},
      {"\x83\x74\x83\x40", 2, 2, "\x74\x83"},  // a double-byte character cut in half
  };
  for (const Row& r : rows) {
    char out[32] = "garbage";
    mid(out, r.src, r.a, r.b);
    EXPECT_EQ(std::string(out), r.want) << r.src << " " << r.a << " " << r.b;
  }
}

TEST(Mid, LongSourceNeverOverruns) {
  // A source longer than 32767 bytes wraps in the 16-bit length; whatever
  // that yields, nothing beyond b + 1 bytes is written.
  std::string big(40000, 'a');
  char out[4] = {'x', 'x', 'x', 'x'};
  mid(out, big.c_str(), 1, 2);
  EXPECT_EQ(out[3], 'x');
  EXPECT_LE(std::string(out, 3).find('\0'), 2u);
}

TEST(JobInit, StartValues) {
  static CopyJob job;
  job_init(&job, 1.5, 2.5, 3, -4);
  EXPECT_EQ(job.hixf, 1.5);
  EXPECT_EQ(job.noyi, -4);
  EXPECT_EQ(job.hp2xf, 10.0f);
  EXPECT_EQ(job.hp1xf, 0.0f);
  for (float s : job.hs) EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(job.lgnon + job.lynon + job.ltnon + job.lcnon, 0);
}
