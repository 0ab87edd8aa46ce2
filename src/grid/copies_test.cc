#include <gtest/gtest.h>

#include <string>

#include "exchange/exchange_testing.h"
#include "grid/grid.h"

namespace {

CopyJob job;

// Sets the job up with direction 0 (the reference points job_init gives),
// unit scales and the steps of these pitches and counts.
void set_up(double hixf, double hiyf, int16_t m, int16_t n) {
  job_init(&job, hixf, hiyf, m, n);
  for (float& s : job.hs) s = 1.0f;
  job.lgf = job.lg1f = 1.0f;
  EXPECT_EQ(pitch_vectors(&job), st_ok);
}

// Runs every body token of `body` through the rewrite of a job set up as
// above. Returns the first failure.
Status rewrite(const std::string& body, double hixf, double hiyf, int16_t m,
               int16_t n, std::string* out) {
  set_up(hixf, hiyf, m, n);
  TestInput in(body, &job.fpi);
  TestOutput o(&job.fpo);
  BodyRecord rec;
  Status st = st_ok;
  while (st == st_ok && next_record(&job, &rec, &st) && st == st_ok) st = copy_record(&job, &rec);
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
  set_up(10, 0, 1, 0);
  job.hs[1] = 2.0f;
  TestInput in("0 0 0 0\nlg1\n0 0 0 0\n1 1 1 1\nlg0\nci 0 0\n", &job.fpi);
  TestOutput o(&job.fpo);
  BodyRecord rec;
  Status st;
  while (next_record(&job, &rec, &st)) {
    ASSERT_EQ(st, st_ok);
    ASSERT_EQ(copy_record(&job, &rec), st_ok);
  }
  ASSERT_EQ(st, st_ok);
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

// A fault ends the record's copies before the line it would spoil: what
// was written before it stays, and nothing of that line is written.
TEST(Body, FaultStopsBeforeTheLineItSpoils) {
  struct Row {
    const char* body;
    double hixf, hiyf;
    int16_t m, n;
    Status want;
    const char* out;
  } rows[] = {
      // The second sum of the across step, 3e38 + 3e38, overflows: the
      // line of cell (0,1), then the fault. Its x is 3e38 times the cosine
      // of the quarter turn, -2.0510343e-10.
      {"0 0 0 0\n", 0, 3e38, 0, 3, st_overflow,
       "-6.153103e+28 3.000000e+38 -6.153103e+28 3.000000e+38\r\n"},
      // The very last step of a record counts too, though no line uses it.
      {"0 0 0 0\n", 0, 3e38, 0, 1, st_overflow,
       "-6.153103e+28 3.000000e+38 -6.153103e+28 3.000000e+38\r\n"},
      // The along offset of the third column, 2 * 3e38, overflows, for
      // either kind of record.
      {"0 0 0 0\n", 3e38, 0, 3, 0, st_overflow,
       "3.000000e+38 0.000000e+00 3.000000e+38 0.000000e+00\r\n"},
      {"ci 0 0\n", 3e38, 0, 3, 0, st_overflow, "ci 3.000000e+38 0.000000e+00 \r\n"},
      // With no cell across there is no copy, yet the offsets along are
      // computed, and the third one overflows all the same.
      {"0 0 0 0\n", 3e38, 0, 3, -1, st_overflow, ""},
      // A coordinate that is not a number: Domain, before its first copy.
      {"ly1 +NAN 0 0 0\n", 1, 0, 1, 0, st_domain, "ly1\r\n"},
      {"ci 0 -NAN\n", 1, 0, 1, 0, st_domain, ""},
      // An infinite coordinate read from the file is no fault: -INF + 1 is
      // -INF, and is printed.
      {"ci -INF 0\n", 1, 0, 1, 0, st_ok, "ci -INF 0.000000e+00 \r\n"},
      // Infinity minus infinity, -INF + (2 * 3e38), is never computed: the
      // offset of the third column overflows as it is stored, before the
      // coordinate is added to it, so the fault is Overflow, not Domain.
      {"ci -INF 0\n", 3e38, 0, 3, 0, st_overflow, "ci -INF 0.000000e+00 \r\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.body << "pitches " << r.hixf << ", " << r.hiyf
                                      << ", counts " << r.m << ", " << r.n);
    std::string out;
    EXPECT_EQ(rewrite(r.body, r.hixf, r.hiyf, r.m, r.n, &out), r.want);
    EXPECT_EQ(out, r.out);
  }
}

TEST(Body, AFailedWriteEndsTheCopiesOfARecord) {
  // Counts of 32767 ask for a billion lines; the first full buffer fails
  // to go out, and the record's loop ends there instead of formatting the
  // rest into nothing.
  for (const char* body : {"0 0 0 0\n", "ci 1 2 text\n"}) {
    SCOPED_TRACE(body);
    set_up(1, 1, 32767, 32767);
    TestInput in(body, &job.fpi);
    wr_init(&job.fpo, -1);  // every write fails
    BodyRecord rec;
    Status st;
    ASSERT_TRUE(next_record(&job, &rec, &st));
    ASSERT_EQ(st, st_ok);
    EXPECT_EQ(copy_record(&job, &rec), st_not_written);
    EXPECT_EQ(job.i, 0);  // still in the first row of 32768 cells
    line_free(&job.rest);
  }
}

// The copies of a record written in two spans, cut at any cell, inside a
// row or between rows, are the copies written at once: the second span
// adds up the steps across before its first cell as the whole loop does.
TEST(Body, SpansOfCellsMakeTheCopies) {
  for (const char* body : {"1.5 2.5 -3 4\n", "ci 1 2 text\n"}) {
    set_up(0.7, 0.3, 3, 4);
    TestInput in(body, &job.fpi);
    TestOutput whole(&job.fpo);
    BodyRecord rec;
    Status st;
    ASSERT_TRUE(next_record(&job, &rec, &st));
    ASSERT_EQ(st, st_ok);
    Cell at = {0, 0, 0.0f, 0.0f};
    ASSERT_EQ(write_copies(&rec, 3, 4, &job.fpo, &at), st_ok);
    const std::string want = whole.text();
    ASSERT_EQ(lines_in(want), 19);
    const int64_t cells = record_cells(3, 4);
    ASSERT_EQ(cells, 20);
    for (int64_t cut = 0; cut <= cells; cut++) {
      SCOPED_TRACE(::testing::Message() << body << "cut at cell " << cut);
      TestOutput parts(&job.fpo);
      at = {0, 0, 0.0f, 0.0f};
      EXPECT_EQ(write_cells(&rec, 3, 4, 0, cut, &job.fpo, &at), st_ok);
      at = {0, 0, 0.0f, 0.0f};
      EXPECT_EQ(write_cells(&rec, 3, 4, cut, cells, &job.fpo, &at), st_ok);
      EXPECT_EQ(parts.text(), want);
    }
    line_free(&job.rest);
  }
}
