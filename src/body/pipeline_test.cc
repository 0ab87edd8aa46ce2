#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "body/body.h"
#include "body/pipeline.h"
#include "console/console.h"
#include "exchange/exchange_testing.h"
#include "files/memory/memory.h"
#include "files/shared.h"
#include "grid/grid.h"
#include "run/job.h"

namespace {

CopyJob job;

// How a body ended: its status, the bytes of temp.txt as they would stay
// (flushed after a floating-point fault), the counters on standard output,
// which is no terminal here, and the run's first failure with a cause.
struct Ending {
  Status st;
  std::string out, counters, cause;
};

// The reads and writes to fail: from the nth of each on (0: none), reads
// of at most read_limit bytes (0: as many as asked for).
struct Plan {
  int read_at = 0, write_at = 0;
  std::size_t read_limit = 0;
};

// Group E's scale leaves the steps finite and twice the step along not;
// group F's makes the steps themselves overflow; with group D's the offset
// across overflows after about 15000 steps.
void set_up(int16_t m, int16_t n) {
  job_init(&job, 10, 5, m, n);
  for (float& s : job.hs) s = 1.0f;
  job.hs[2] = 0.5f;
  job.hs[13] = 4.6e33f;
  job.hs[14] = 2e37f;
  job.hs[15] = 1e38f;
  job.hp2xf = 100.0f;
  job.hp2yf = 37.0f;
  job.lgf = job.lg1f = 1.0f;
  ASSERT_EQ(pitch_vectors(&job), st_ok);
}

// The body rewritten with this many workers (1: on this thread).
Ending rewrite(const std::string& body, int16_t m, int16_t n, int workers,
               const Plan& plan = Plan()) {
  set_up(m, n);
  memory_files::reset();
  files_shared::forget_failure();
  TestInput in(body, &job.fpi);
  TestOutput o(&job.fpo);
  // Named as the run names them, and so named in a failure.
  files_shared::name_host(in.fd, "jwc_temp.txt");
  files_shared::name_result(o.fd, "temp.txt");
  memory_files::limit_reads(plan.read_limit);
  if (plan.read_at > 0) memory_files::fail(memory_files::mc_read, plan.read_at, EIO, true);
  if (plan.write_at > 0) memory_files::fail(memory_files::mc_write, plan.write_at, ENOSPC, true);
  job.k = 0;
  Ending e;
  testing::internal::CaptureStdout();
  if (workers == 1) {
    e.st = copy_body(&job);
  } else {
    bool ran = false;
    e.st = copy_body_threaded(&job, workers, &ran);
    EXPECT_TRUE(ran);
  }
  status_flush();
  e.counters = testing::internal::GetCapturedStdout();
  if (files_shared::failure.set) e.cause = files_shared::failure.what;
  memory_files::fail(memory_files::mc_read, 0, 0);
  memory_files::fail(memory_files::mc_write, 0, 0);
  memory_files::limit_reads(0);
  e.out = o.text();
  line_free(&job.rest);
  return e;
}

// A body of line segments, positioned records and group and attribute
// tokens, records from 0 on, with the line extra before record `at`.
std::string body_of(int records, int at = -1, const std::string& extra = "") {
  std::string s;
  for (int r = 0; r < records; r++) {
    if (r == at) s += extra + "\r\n";
    char line[160];
    switch (r % 11) {
      case 3:
        std::snprintf(line, sizeof line, "ch %d.25 %d 0 1 0 Label %d\r\n", r, -r, r);
        break;
      case 5:
        std::snprintf(line, sizeof line, "lg%d ly1\r\n", r % 3);
        break;
      case 7:
        std::snprintf(line, sizeof line, "ci %d.5 %d.75 2.5\r\n", -r, r);
        break;
      default:
        std::snprintf(line, sizeof line, "%d.125 %d %d.5 %d\r\n", r, 2 * r, -r, r % 97);
    }
    s += line;
  }
  return s;
}

// The tokens of body_of before record `at`: a group token's line holds two.
int tokens_before(int at) { return at + (at + 5) / 11; }

std::string rest_of(std::size_t n) { return std::string(n, 'r'); }

// Holds the rewrite with each of the worker counts to the single-threaded
// one: status, bytes, counters, and the failure's cause.
void expect_alike(const std::string& body, int16_t m, int16_t n, const Plan& plan = Plan()) {
  Ending one = rewrite(body, m, n, 1, plan);
  for (int workers : {2, 3, 8}) {
    SCOPED_TRACE(::testing::Message() << workers << " workers");
    Ending many = rewrite(body, m, n, workers, plan);
    EXPECT_EQ(many.st, one.st);
    EXPECT_TRUE(many.out == one.out) << many.out.size() << " bytes, not " << one.out.size();
    EXPECT_TRUE(many.counters == one.counters)
        << many.counters.size() << " bytes of counters, not " << one.counters.size();
    EXPECT_EQ(many.cause, one.cause);
  }
}

// Lines of 28 bytes without their CR: the body is cut into ranges of at
// most 32 KiB at line ends, so the first range ends within a line or two
// of line 1170.
std::string plain_lines(int from, int to) {
  std::string s;
  for (int r = from; r < to; r++) {
    char line[64];
    std::snprintf(line, sizeof line, "%04d.5 -678.25 90.125 -12.5\r\n", r % 10000);
    s += line;
  }
  return s;
}

}  // namespace

// Every body ends alike with any number of workers: the same bytes, the
// same status, the counter of every token up to the one the copies stop
// at.
TEST(Pipeline, EveryWorkerCountEndsTheBodyAsTheSingleThreadedRewrite) {
  struct Row {
    const char* what;
    std::string body;
    int16_t m, n;
  } rows[] = {
      {"empty", "", 2, 2},
      {"tokens only", "lg0 ly1 lt2 lc3 cn1 pn2 lg1\r\n", 2, 2},
      {"many ranges", body_of(9000), 2, 2},
      {"no copies", body_of(3000), 0, 0},
      {"a negative count", body_of(3000), -1, 4},
      // No copy is made, yet the offsets along are computed, and fault.
      {"a negative count across", body_of(3000, 1000, "lgE"), 4, -1},
      {"records of many copies each", body_of(40), 99, 49},
      {"a worker's fault late", body_of(9000, 8000, "lgE"), 2, 2},
      {"a fault as the steps are scaled, late", body_of(9000, 8000, "lgF"), 2, 2},
      {"not a number late", body_of(9000, 8500, "ci 0 -NAN"), 2, 2},
      {"an infinity late", body_of(9000, 8500, "+INF 1 2 3"), 2, 2},
      {"rests of every length",
       body_of(500, 100, "ch 1 2 " + rest_of(5000)) + "ch 3 4 " + rest_of(70000) + "\r\n" +
           body_of(200) + "ci 5 6 " + rest_of(300000) + "\r\n" +
           body_of(200, 50, "pt 0 0" + rest_of(64 << 10)),
       3, 1},
      {"long rests one after another", [] {
         std::string s;
         for (int r = 0; r < 400; r++) s += "ch 1 2 " + rest_of(3000 + r) + "\r\n1 2 3 4\r\n";
         return s;
       }(), 1, 1},
      {"a rest without a line end", body_of(100) + "ch 1 2 end", 2, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Ending one = rewrite(r.body, r.m, r.n, 1);
    for (int workers : {2, 3, 8}) {
      SCOPED_TRACE(::testing::Message() << workers << " workers");
      Ending many = rewrite(r.body, r.m, r.n, workers);
      EXPECT_EQ(many.st, one.st);
      EXPECT_TRUE(many.out == one.out) << many.out.size() << " bytes, not " << one.out.size();
      EXPECT_TRUE(many.counters == one.counters)
          << many.counters.size() << " bytes of counters, not " << one.counters.size();
    }
  }
}

// The late stops above do stop late, after a part of the output.
TEST(Pipeline, TheLateStopsStopWhereTheyAre) {
  struct Row {
    const char* extra;
    int at;
    Status want;
    int tokens;  // counted, from those before the extra line on
  } rows[] = {
      // The record after the group token faults: at its third column, or
      // as its steps are scaled.
      {"lgE", 8000, st_overflow, 2},
      {"lgF", 8000, st_overflow, 2},
      {"ci 0 -NAN", 8500, st_domain, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.extra);
    Ending e = rewrite(body_of(9000, r.at, r.extra), 2, 2, 4);
    EXPECT_EQ(e.st, r.want);
    EXPECT_GT(e.out.size(), 2u << 20);  // more than two pieces
    // A counter is four columns wide below 10000.
    EXPECT_EQ(e.counters.size(), 4u * static_cast<unsigned>(tokens_before(r.at) + r.tokens));
  }
}

// A read or a write that fails ends the body where the single-threaded
// rewrite ends it: a write at the record that owns the last byte of its
// piece, a read at the token being read. The run's first failure is the
// one met first in the order of the output, though the workers read ahead
// of the writes.
TEST(Pipeline, FailedReadsAndWritesEndTheBodyAsTheSingleThreadedRewrite) {
  const std::string body = body_of(12000);
  struct Row {
    const char* what;
    Plan plan;
    Status want;
    const char* cause;
  } rows[] = {
      {"the first write", {0, 1, 0}, st_not_written, "cannot write"},
      {"the third write", {0, 3, 0}, st_not_written, "cannot write"},
      {"a read late in the body", {50, 0, 4096}, st_not_read, "cannot read"},
      {"a read behind a write that fails first", {50, 2, 4096}, st_not_written, "cannot write"},
      {"a read ahead of a write that would fail later", {20, 16, 4096}, st_not_read,
       "cannot read"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Ending one = rewrite(body, 2, 2, 1, r.plan);
    EXPECT_EQ(one.st, r.want);
    EXPECT_NE(one.cause.find(r.cause), std::string::npos) << one.cause;
    for (int workers : {2, 5, 8}) {
      SCOPED_TRACE(::testing::Message() << workers << " workers");
      Ending many = rewrite(body, 2, 2, workers, r.plan);
      EXPECT_EQ(many.st, one.st);
      EXPECT_EQ(many.cause, one.cause);
      EXPECT_EQ(many.counters, one.counters);
      EXPECT_TRUE(many.out == one.out) << many.out.size() << " bytes, not " << one.out.size();
    }
  }
  // The first piece is a little over 700 records' copies.
  Ending first = rewrite(body, 2, 2, 4, {0, 1, 0});
  EXPECT_GT(first.counters.size(), 4u * 500);
  EXPECT_LT(first.counters.size(), 4u * 1000);
}

// Whatever stands where a range ends and the next begins, the threads read
// it as the single-threaded rewrite does: each line below put at every
// place around the end of the first range, so that it lies in the first,
// across the cut, or first in the second.
TEST(Pipeline, WhateverStandsAtTheEndOfARangeIsReadAsInOrder) {
  struct Row {
    const char* what;
    std::string line;
  } rows[] = {
      // A segment whose last numbers are on the next line.
      {"numbers over a line end", "7 8"},
      // The sign taken by the number that fails: the next token starts
      // behind it.
      {"a sign used up", "1 2 3\r\n-x"},
      {"a rest of line longer than a range", "ch 5 6 " + rest_of(40000)},
      {"white space longer than a range", std::string(33000, ' ') + "\t\v\f 1 2"},
      {"a token cut at 256 bytes", std::string(300, '9')},
      {"tokens only", "pn1 cn2 ly3 lt4"},
      // The scale carried into the records behind it.
      {"a group", "lg2"},
      {"a group outside the table", "lg10"},
      // The steps of the next record overflow.
      {"a group whose steps fault", "lgF"},
      {"a group whose copies fault", "lgE"},
      {"not a number", "ci 0 -NAN"},
      {"the first number too large", "1e39 1 2 3"},
      // Numbers that cannot be read keep the last record's values.
      {"a segment short of numbers", "5 x"},
      {"a positioned record short of numbers", "pt 1"},
      {"the end of the data", "1 2 3 4\x1a 5 6 7 8"},
      {"the end of the data in a record", "1 2\x1a"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    for (int at = 1160; at <= 1180; at++) {
      SCOPED_TRACE(::testing::Message() << "before line " << at);
      expect_alike(plain_lines(0, at) + r.line + "\r\n" + plain_lines(at, 2500), 2, 2);
    }
  }
}

// Ranges with more records than one holds, and a record written over two
// lines at every line end.
TEST(Pipeline, DenseRangesAndRecordsOverLineEnds) {
  std::string tokens, short_segments, split;
  for (int r = 0; r < 30000; r++) tokens += r % 7 == 0 ? "lg1\n" : "a\n";
  for (int r = 0; r < 20000; r++) short_segments += "1 2 3 4\n";
  for (int r = 0; r < 4000; r++) split += std::to_string(r) + " 2.5\r\n-3 " + std::to_string(-r) + "\r\n";
  expect_alike(tokens, 2, 2);
  expect_alike(short_segments, 1, 1);
  expect_alike(split, 2, 2);
}

// Records whose copies are split over several tasks, in whole rows and
// inside a row, with a fault in a later part.
TEST(Pipeline, RecordsWithManyCopiesAreSplitAlike) {
  const std::string few = body_of(12);
  expect_alike(few, 999, 99);
  expect_alike(few, 0, 20000);
  expect_alike(few, 3, 9000);
  // The offset across overflows far into the row.
  expect_alike(body_of(12, 6, "lgD"), 0, 20000);
  expect_alike(body_of(12, 9, "lgD"), 2, 16000);
}

// A failed read that ends the data at any place around the ends of the
// ranges: the single-threaded reader notices it at the token that comes
// within a token's length of it, or where it runs into it.
TEST(Pipeline, AFailedReadEndsTheDataWhereverItFalls) {
  const std::string body = plain_lines(0, 4000);
  for (std::size_t limit : {std::size_t{4096}, std::size_t{3000}, std::size_t{1000}}) {
    for (int at = 2; at < 40; at++) {
      SCOPED_TRACE(::testing::Message() << "reads of " << limit << " bytes, read " << at);
      expect_alike(body, 2, 2, {at, 0, limit});
    }
  }
}

// A body of many ranges, rewritten again and again: the threads meet at
// every hand-over in ever other orders.
TEST(Pipeline, ManyRangesAgainAndAgain) {
  const std::string body = body_of(60000);
  for (int round = 0; round < 4; round++) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    expect_alike(body, 2, 2);
  }
}
