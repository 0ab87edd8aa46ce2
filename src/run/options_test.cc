#include "run/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

TEST(Options, HelpVersionAskAndOverflow) {
  struct Row {
    std::vector<const char*> args;
    Parsed want;
  } rows[] = {
      {{"/?"}, ps_help},
      {{"-?"}, ps_help},
      {{"-h"}, ps_help},
      {{"--help"}, ps_help},
      {{"/x50", "/?"}, ps_help},                 // anywhere on the command line
      {{"-?", "/x50", "/y30", "/m2", "/n1"}, ps_help},
      {{"/x50", "-h", "/m2"}, ps_help},
      {{"/x1e999", "--help"}, ps_help},          // before any value is looked at
      {{"--version", "--help"}, ps_help},        // help first
      {{"--ask", "--help"}, ps_help},
      {{"--version"}, ps_version},
      {{"/m2", "--version"}, ps_version},
      {{"--ask", "--version"}, ps_version},
      {{"--ask"}, ps_ask},
      {{"/x50", "--ask", "/y30"}, ps_ask},
      {{"--ask", "/x1e999"}, ps_ask},            // the answer is checked instead
      {{"/x1e999"}, ps_overflow},                // too large for a double
      {{"/y-1e400"}, ps_overflow},
      // Near misses are arguments like any other: ignored.
      {{"/h", "/H", "-H", "--HELP", "-help", "/?x", "--ask=1", "-ask", "--versions"}, ps_run},
      {{"/x/?"}, ps_run},                        // an option whose value is /?
  };
  for (const Row& r : rows) {
    Options o;
    EXPECT_EQ(parse(r.args, &o), r.want) << r.args[0] << " " << r.args.size();
  }
}

TEST(Options, Texts) {
  // The text each value was read from: what --ask shows as its default.
  struct Row {
    std::vector<const char*> args;
    const char* text[4];  // nullptr: not given
  } rows[] = {
      {{}, {nullptr, nullptr, nullptr, nullptr}},
      {{"/x50", "/y30", "/m2", "/n1"}, {"50", "30", "2", "1"}},
      {{"/x10", "/x20"}, {"10", nullptr, nullptr, nullptr}},  // the first occurrence
      {{"/X12.5", "/M3"}, {"12.5", nullptr, "3", nullptr}},
      {{"/x"}, {"", nullptr, nullptr, nullptr}},               // given, empty
      {{"/x123456789012"}, {"1234567890", nullptr, nullptr, nullptr}},  // ten characters
      {{"/m70000"}, {nullptr, nullptr, "70000", nullptr}},     // as written, not 4464
      {{"/x 5"}, {" 5", nullptr, nullptr, nullptr}},
      {{"/x/y"}, {"/y", "/y", nullptr, nullptr}},              // /x/y sets both, from "/y"
      {{"/y7", "/x/y"}, {"/y", "7", nullptr, nullptr}},
      {{"-x5", "x5", "/z9"}, {nullptr, nullptr, nullptr, nullptr}},
  };
  for (const Row& r : rows) {
    Options o;
    OptionTexts t;
    std::vector<const char*> args = r.args;
    args.insert(args.begin(), "plexar");
    parse_options(static_cast<int>(args.size()), const_cast<char**>(args.data()), &o, &t);
    for (int n = 0; n < kOptionCount; n++) {
      const char* label = args.size() > 1 ? args[1] : "(none)";
      EXPECT_EQ(t.given[n], r.text[n] != nullptr) << label << " option " << n;
      EXPECT_STREQ(t.text[n], r.text[n] != nullptr ? r.text[n] : "") << label << " option " << n;
    }
  }
}

TEST(Options, WholePitch) {
  struct Row {
    const char* s;
    bool ok;
  } rows[] = {
      {"50", true},
      {"12.5", true},
      {"-2.5e1", true},
      {"+.5", true},
      {"5.", true},
      {"1234567890", true},     // ten characters
      {"12345678901", false},   // eleven
      {"1.25e+0002", true},
      {"0", true},
      {"-0", true},
      {"1e308", true},
      {"1e309", false},         // read whole, but not finite
      {"-1e999", false},
      {"", false},
      {"abc", false},
      {"5x", false},            // the number ends before the text does
      {"1 2", false},
      {" 5", true},             // the option reader skips leading white space
      {"5 ", false},            // but reads no trailing white space
      {"+INF", false},          // no words in options
      {"NAN", false},
      {"0x10", false},          // no hexadecimal
      {".", false},
      {"+", false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(whole_pitch(r.s, std::strlen(r.s)), r.ok) << '"' << r.s << '"';
  EXPECT_FALSE(whole_pitch("5\0", 2));  // a NUL is no part of a number
}

TEST(Options, WholeCount) {
  struct Row {
    const char* s;
    bool ok;
  } rows[] = {
      {"0", true},
      {"2", true},
      {"32767", true},
      {"32768", false},        // beyond 16 bits
      {"-1", false},
      {"-0", true},
      {"+5", true},
      {"0000032767", true},    // ten characters
      {"00000032767", false},  // eleven
      {"99999999999999999999", false},
      {"", false},
      {"+", false},
      {"-", false},
      {"1.0", false},
      {"1e3", false},
      {" 1", false},
      {"1 ", false},
      {"abc", false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(whole_count(r.s, std::strlen(r.s)), r.ok) << '"' << r.s << '"';
}
