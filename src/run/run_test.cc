#include "run/run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

Parsed parse(std::vector<const char*> args, Options* o) {
  args.insert(args.begin(), "plexar");
  return parse_options(static_cast<int>(args.size()), const_cast<char**>(args.data()), o);
}

}  // namespace

TEST(Options, Table) {
  struct Row {
    std::vector<const char*> args;
    double x, y;
    int m, n;
  } rows[] = {
      {{}, 0, 0, 0, 0},
      {{"/x10", "/x20"}, 10, 0, 0, 0},      // the first occurrence wins
      {{"/X12.5", "/m3"}, 12.5, 0, 3, 0},   // either case
      {{"/x"}, 0, 0, 0, 0},                 // empty value
      {{"/x123456789012"}, 1234567890, 0, 0, 0},  // ten characters only
      {{"/m70000"}, 0, 0, 4464, 0},         // low 16 bits
      {{"/m-70000"}, 0, 0, -4464, 0},
      {{"/n40000"}, 0, 0, 0, -25536},
      {{"-x5", "x5", "/z9", "//x3"}, 0, 0, 0, 0},  // ignored
      {{"/x/y"}, 0, 0, 0, 0},               // sets both to 0.0
      {{"/y7", "/x/y"}, 0, 7, 0, 0},        // last to first: /y7 is taken after /x/y
      {{"/x/y", "/y7"}, 0, 0, 0, 0},        // and here /x/y overwrites it
      {{"/x 5"}, 5, 0, 0, 0},               // leading white space in the value
      {{"/x-2.5e1", "/Y.5", "/N-1", "/M+2"}, -25, 0.5, 2, -1},
      {{"/x1.5abc"}, 1.5, 0, 0, 0},         // the number ends where the syntax does
      {{"/xabc", "/mabc"}, 0, 0, 0, 0},
      {{"/x+INF"}, 0, 0, 0, 0},             // no words in options
      {{"/m1e3"}, 0, 0, 1, 0},
  };
  for (const Row& r : rows) {
    Options o;
    ASSERT_EQ(parse(r.args, &o), ps_run) << (r.args.empty() ? "" : r.args[0]);
    EXPECT_EQ(o.hixf, r.x) << (r.args.empty() ? "" : r.args[0]);
    EXPECT_EQ(o.hiyf, r.y) << (r.args.empty() ? "" : r.args[0]);
    EXPECT_EQ(o.noxi, r.m) << (r.args.empty() ? "" : r.args[0]);
    EXPECT_EQ(o.noyi, r.n) << (r.args.empty() ? "" : r.args[0]);
  }
}

TEST(Options, HelpVersionAndOverflow) {
  Options o;
  EXPECT_EQ(parse({"/?"}, &o), ps_help);
  EXPECT_EQ(parse({"-h"}, &o), ps_help);
  EXPECT_EQ(parse({"--help"}, &o), ps_help);
  EXPECT_EQ(parse({"--version"}, &o), ps_version);
  EXPECT_EQ(parse({"--help", "/x1"}, &o), ps_run);  // only as the sole argument
  EXPECT_EQ(parse({"/x1e999"}, &o), ps_overflow);   // too large for a double
  EXPECT_EQ(parse({"/y-1e400"}, &o), ps_overflow);
}
