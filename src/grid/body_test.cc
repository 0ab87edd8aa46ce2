#include <gtest/gtest.h>

#include <string>

#include "exchange/exchange_testing.h"
#include "grid/grid.h"

namespace {

CopyJob job;

// Sets the job up with direction 0, unit scales, and runs every body token
// of `body` through the rewrite. Returns the first failure.
Status rewrite(const std::string& body, double hixf, double hiyf, int16_t m,
               int16_t n, std::string* out) {
  job_init(&job, hixf, hiyf, m, n);
  for (float& s : job.hs) s = 1.0f;
  job.lgf = job.lg1f = 1.0f;
  EXPECT_EQ(pitch_vectors(&job), st_ok);
  TestInput in(body, &job.fpi);
  TestOutput o(&job.fpo);
  Status st = st_ok;
  while (st == st_ok && next_token(&job.fpi, &job.buf1)) st = rewrite_token(&job);
  *out = o.text();
  line_free(&job.rest);
  return st;
}

int lines_in(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

}  // namespace

TEST(Body, CellOrder) {
  std::string out;
  ASSERT_EQ(rewrite("0 0 0 0\n", 1, 100, 2, 1, &out), st_ok);
  // (0,1), (1,0), (1,1), (2,0), (2,1); printed x, y of the first end.
  std::string want =
      "-2.051034e-08 1.000000e+02 -2.051034e-08 1.000000e+02\r\n"
      "1.000000e+00 0.000000e+00 1.000000e+00 0.000000e+00\r\n"
      "1.000000e+00 1.000000e+02 1.000000e+00 1.000000e+02\r\n"
      "2.000000e+00 0.000000e+00 2.000000e+00 0.000000e+00\r\n"
      "2.000000e+00 1.000000e+02 2.000000e+00 1.000000e+02\r\n";
  EXPECT_EQ(out, want);
}

TEST(Body, AcrossOffsetIsAccumulatedInSinglePrecision) {
  std::string out;
  ASSERT_EQ(rewrite("0 0 0 0\n", 0, 0.1, 0, 7, &out), st_ok);
  // Seven single-precision sums of 0.1f give 0x1.666668p-1 (0.70000005),
  // where 7 * 0.1f would give 0x1.666666p-1 (0.6999999).
  std::string last = out.substr(out.rfind("\r\n", out.size() - 3) + 2);
  EXPECT_EQ(last.substr(14, 12), "7.000000e-01");
}

TEST(Body, TokenKinds) {
  std::string out;
  ASSERT_EQ(rewrite("ly2 cn1 pn5 lg0\nci 5 5 2.5\nhs 1 2 3\n", 50, 0, 1, 0, &out), st_ok);
  EXPECT_EQ(out,
            "ly2\r\ncn1\r\npn5\r\nlg0\r\n"
            "ci 5.500000e+01 5.000000e+00  2.5\r\n"
            "5.000000e+01 1.000000e+00 5.200000e+01 3.000000e+00\r\n");  // hs is x1 = 0
}

TEST(Body, EachGroupTokenScalesTheStepsOfTheRecordsAfterIt) {
  std::string out;
  job_init(&job, 10, 0, 1, 0);
  for (float& s : job.hs) s = 1.0f;
  job.hs[1] = 2.0f;
  job.lgf = job.lg1f = 1.0f;
  ASSERT_EQ(pitch_vectors(&job), st_ok);
  TestInput in("0 0 0 0\nlg1\n0 0 0 0\n1 1 1 1\nlg0\nci 0 0\n", &job.fpi);
  TestOutput o(&job.fpo);
  while (next_token(&job.fpi, &job.buf1)) ASSERT_EQ(rewrite_token(&job), st_ok);
  EXPECT_EQ(o.text(),
            "1.000000e+01 0.000000e+00 1.000000e+01 0.000000e+00\r\n"
            "lg1\r\n"
            "2.000000e+01 0.000000e+00 2.000000e+01 0.000000e+00\r\n"
            "2.100000e+01 1.000000e+00 2.100000e+01 1.000000e+00\r\n"
            "lg0\r\n"
            "ci 1.000000e+01 0.000000e+00 \r\n");
  line_free(&job.rest);
}

TEST(Body, FailedNumbersKeepThePreviousRecordsValues) {
  std::string out;
  ASSERT_EQ(rewrite("1 2 3 4\n5 x\n", 10, 0, 1, 0, &out), st_ok);
  EXPECT_EQ(out,
            "1.100000e+01 2.000000e+00 1.300000e+01 4.000000e+00\r\n"
            "1.500000e+01 2.000000e+00 1.300000e+01 4.000000e+00\r\n"
            "1.000000e+01 2.000000e+00 1.300000e+01 4.000000e+00\r\n");  // x is a segment too
}

TEST(Body, CountsOf32767EndTheLoop) {
  std::string out;
  ASSERT_EQ(rewrite("0 0 0 0\n", 0, 1, 0, 32767, &out), st_ok);
  EXPECT_EQ(lines_in(out), 32767);
  // The last line is cell (0, 32767): y1 and y2 are 32767.
  std::string last = out.substr(out.rfind("\r\n", out.size() - 3) + 2);
  EXPECT_EQ(last.substr(13, 13), " 3.276700e+04");
  EXPECT_EQ(last.substr(last.size() - 15), " 3.276700e+04\r\n");
  ASSERT_EQ(rewrite("0 0 0 0\n", 1, 0, -1, 5, &out), st_ok);
  EXPECT_EQ(out, "");
}

TEST(Body, FaultStopsBeforeTheLineItSpoils) {
  std::string out;
  // The second sum of the across step overflows: one line, then the fault.
  EXPECT_EQ(rewrite("0 0 0 0\n", 0, 3e38, 0, 3, &out), st_overflow);
  EXPECT_EQ(lines_in(out), 1);
  // The very last step of a record counts too, though no line uses it.
  EXPECT_EQ(rewrite("0 0 0 0\n", 0, 3e38, 0, 1, &out), st_overflow);
  EXPECT_EQ(lines_in(out), 1);
  // The along offset of the third column overflows, for either kind.
  EXPECT_EQ(rewrite("0 0 0 0\n", 3e38, 0, 3, 0, &out), st_overflow);
  EXPECT_EQ(lines_in(out), 1);
  EXPECT_EQ(rewrite("ci 0 0\n", 3e38, 0, 3, 0, &out), st_overflow);
  EXPECT_EQ(lines_in(out), 1);
  // A coordinate that is not a number.
  EXPECT_EQ(rewrite("ly1 +NAN 0 0 0\n", 1, 0, 1, 0, &out), st_domain);
  EXPECT_EQ(out, "ly1\r\n");
  EXPECT_EQ(rewrite("ci 0 -NAN\n", 1, 0, 1, 0, &out), st_domain);
  EXPECT_EQ(out, "");
  // Infinity minus infinity.
  EXPECT_EQ(rewrite("ci -INF 0\n", 1, 0, 1, 0, &out), st_ok);
  EXPECT_EQ(out, "ci -INF 0.000000e+00 \r\n");
}

TEST(Body, AFailedWriteEndsTheCopiesOfARecord) {
  // Counts of 32767 ask for a billion lines; the first full buffer fails
  // to go out, and the record's loop ends there instead of formatting the
  // rest into nothing.
  for (const char* body : {"0 0 0 0\n", "ci 1 2 text\n"}) {
    SCOPED_TRACE(body);
    job_init(&job, 1, 1, 32767, 32767);
    for (float& s : job.hs) s = 1.0f;
    job.lgf = job.lg1f = 1.0f;
    ASSERT_EQ(pitch_vectors(&job), st_ok);
    TestInput in(body, &job.fpi);
    wr_init(&job.fpo, -1);  // every write fails
    ASSERT_TRUE(next_token(&job.fpi, &job.buf1));
    EXPECT_EQ(rewrite_token(&job), st_not_written);
    EXPECT_EQ(job.i, 0);  // still in the first row of 32768 cells
    line_free(&job.rest);
  }
}
