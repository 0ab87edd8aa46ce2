#include "run/job.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "exchange/exchange_testing.h"
#include "grid/grid.h"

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

namespace {

CopyJob job;

// A job from its start values on, as the run makes it but for the header's
// copy: the header scan and the pitch vectors over `header` (which ends
// with "#"), then the rewrite of `body` and the remembered tokens. Returns
// the first failure; `out` holds what was written.
Status job_over(const std::string& header, const std::string& body, double hixf, double hiyf,
                int16_t m, int16_t n, std::string* out) {
  job_init(&job, hixf, hiyf, m, n);
  TestInput in(header + body, &job.fpi);
  TestOutput o(&job.fpo);
  Status st = header_scan(&job);
  if (st == st_ok) st = pitch_vectors(&job);
  BodyRecord rec;
  while (st == st_ok && next_record(&job, &rec, &st) && st == st_ok) st = copy_record(&job, &rec);
  if (st == st_ok) write_remembered(&job);
  *out = o.text();
  line_free(&job.rest);
  return st;
}

const std::string kScales = "hs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n";

}  // namespace

// Each start value that the output depends on, seen in the output of a
// header that leaves it as it is.
TEST(JobInit, StartValuesDecideTheOutput) {
  struct Row {
    std::string header;
    const char* body;
    double hixf, hiyf;
    int16_t m, n;
    Status want;
    const char* out;
  } rows[] = {
      // No reference points: (0, 0) and (10, 0) give the direction 0. The
      // across x is 2.5 times the cosine of the quarter turn. Of the four
      // remembered kinds only the group was taken, and closes the output.
      {kScales + "lg0\n#\n", "0 0 0 0\n", 1.5, 2.5, 1, 1, st_ok,
       "-5.127586e-10 2.500000e+00 -5.127586e-10 2.500000e+00\r\n"
       "1.500000e+00 0.000000e+00 1.500000e+00 0.000000e+00\r\n"
       "1.500000e+00 2.500000e+00 1.500000e+00 2.500000e+00\r\n"
       "lg0\r\n"},
      // A negative count: no cell at all.
      {kScales + "lg0\n#\n", "0 0 0 0\n", 1.5, 2.5, 3, -4, st_ok, "lg0\r\n"},
      // hp1 alone: point 2 is still (10, 0), at 45 degrees from (0, -10).
      {kScales + "lg0\nhp1 0 -10\n#\n", "0 0 0 0\n", 50, 0, 1, 0, st_ok,
       "3.535534e+01 3.535534e+01 3.535534e+01 3.535534e+01\r\nlg0\r\n"},
      // hp2 alone: point 1 is still (0, 0).
      {kScales + "lg0\nhp2 10 10\n#\n", "0 0 0 0\n", 50, 0, 1, 0, st_ok,
       "3.535534e+01 3.535534e+01 3.535534e+01 3.535534e+01\r\nlg0\r\n"},
      // No record, no remembered token: none of the four kinds was taken,
      // and nothing is written.
      {kScales + "#\n", "", 1.5, 0, 1, 0, st_ok, ""},
      // No group token at all: the reference and the current scale are
      // still 0, and the first step is 1.5 * 0 / 0.
      {kScales + "#\n", "0 0 0 0\n", 1.5, 0, 1, 0, st_domain, ""},
      // A group in the body only: its scale is 2, the reference scale is
      // still 0.
      {kScales + "#\n", "lg1\n0 0 0 0\n", 1.5, 0, 1, 0, st_divide_by_0, "lg1\r\n"},
      // The first group token of the header is taken as the reference
      // (scale 1), the last is current (scale 2): the first record's
      // steps are scaled by 2 / 1.
      {kScales + "lg0 lg1\n#\n", "0 0 0 0\n", 1.5, 0, 1, 0, st_ok,
       "3.000000e+00 0.000000e+00 3.000000e+00 0.000000e+00\r\nlg0\r\n"},
      // The numbers of a first record that fail to read keep their start
      // values, 0: y1, x2 and y2 of a segment, x1 and y1 of a positioned
      // record.
      {kScales + "lg0\n#\n", "7\n", 1.5, 0, 1, 0, st_ok,
       "8.500000e+00 0.000000e+00 1.500000e+00 0.000000e+00\r\nlg0\r\n"},
      {kScales + "lg0\n#\n", "ci\n", 1.5, 0, 1, 0, st_ok,
       "ci 1.500000e+00 0.000000e+00 \r\nlg0\r\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.header << r.body << "pitches " << r.hixf << ", "
                                      << r.hiyf << ", counts " << r.m << ", " << r.n);
    std::string out;
    EXPECT_EQ(job_over(r.header, r.body, r.hixf, r.hiyf, r.m, r.n, &out), r.want);
    EXPECT_EQ(out, r.out);
  }
  // No hs: whichever group is the reference, its scale is still 0, and the
  // first step is 1.5 * 0 / 0.
  for (int g = 0; g < kGroups; g++) {
    char header[16];
    std::snprintf(header, sizeof header, "lg%X\n#\n", static_cast<unsigned>(g));
    SCOPED_TRACE(header);
    std::string out;
    EXPECT_EQ(job_over(header, "0 0 0 0\n", 1.5, 0, 1, 0, &out), st_domain);
    EXPECT_EQ(out, "");
  }
}
