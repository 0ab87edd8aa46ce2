/*
 * Drives the writer through its public calls and compares the bytes that come out with the
 * expected text. TestOutput stands behind most of the writers and gives back what reached the
 * file, while memory_files makes writes fail or fall short. The cases run from line ends and
 * number forms, through texts longer than a buffer, to failures that must stick.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "exchange/exchange_testing.h"
#include "exchange/writer.h"
#include "files/memory/memory.h"

TEST(Writer, LineFeedsBecomeCrLf) {
  static Writer w;
  TestOutput out(&w);
  wr_text(&w, "#abc\n", 5);
  wr_text(&w, "x\ny\n\n", 5);
  wr_text(&w, "no end", 6);
  EXPECT_EQ(out.text(), "#abc\r\nx\r\ny\r\n\r\nno end");
}

TEST(Writer, RecordLines) {
  static Writer w;
  TestOutput out(&w);
  const double inf = std::numeric_limits<double>::infinity();
  // 9.9999999 rounds up at six decimals, so its exponent has to carry to e+01; negative zero keeps
  // its sign.
  wr_segment(&w, 10.0, -0.25, -0.0, 9.9999999);
  wr_segment(&w, inf, -inf, 1e-300, -6.153103e-09);
  static Line rest;
  line_init(&rest);
  // The rest brings its own leading space, which is why the expected line has two spaces before
  // 2.5.
  rest.p[0] = ' ';
  std::memcpy(rest.p + 1, "2.5\n", 4);
  rest.len = 5;
  wr_positioned(&w, "ci", 55.0, 5.0, rest.p, rest.len);
  EXPECT_EQ(out.text(),
            "1.000000e+01 -2.500000e-01 -0.000000e+00 1.000000e+01\r\n"
            "+INF -INF 1.000000e-300 -6.153103e-09\r\n"
            "ci 5.500000e+01 5.000000e+00  2.5\r\n");
}

TEST(Writer, TextLargerThanTheBuffer) {
  static Writer w;
  TestOutput out(&w);
  std::string s(3 * kWriteBuf + 7, 'a');
  s[kWriteBuf - 1] = '\n';  // the CR fills the buffer, the LF starts the next
  s.back() = '\n';
  wr_text(&w, s.data(), s.size());
  std::string want = s;
  want.replace(kWriteBuf - 1, 1, "\r\n");
  // The size is read after the first replacement, which made want one byte longer.
  want.replace(want.size() - 1, 1, "\r\n");
  EXPECT_EQ(out.text(), want);
}

TEST(Writer, RestOfLineLargerThanTheBuffer) {
  static Reader r;
  static Writer w;
  // Far longer than kShortRest, so wr_positioned hands over to wr_positioned_long, and the rest
  // alone spans more than two pieces.
  std::string body = " " + std::string(2 * kWriteBuf, 'r');
  TestInput in(body + "\r\n", &r);
  static Line rest;
  line_init(&rest);
  ASSERT_TRUE(rest_of_line(&r, &rest));
  TestOutput out(&w);
  wr_text(&w, "abc", 3);
  wr_positioned(&w, "ch", 1.0, -2.0, rest.p, rest.len);
  wr_positioned(&w, "ch", 3.0, 4.0, rest.p, rest.len);
  EXPECT_EQ(out.text(), "abcch 1.000000e+00 -2.000000e+00 " + body +
                            "\r\nch 3.000000e+00 4.000000e+00 " + body + "\r\n");
  line_free(&rest);
}

TEST(Writer, FailureIsRememberedAndLaterWritesDropped) {
  static Writer w;
  wr_init(&w, -1);  // every write fails
  wr_text(&w, "a\n", 2);
  EXPECT_FALSE(w.failed);  // still in the buffer
  EXPECT_FALSE(wr_flush(&w));
  EXPECT_TRUE(w.failed);
  wr_text(&w, "b\n", 2);
  EXPECT_FALSE(wr_flush(&w));
}

TEST(Writer, FullDeviceFails) {
  // The first write finds the device full: the flush fails, the failure is
  // remembered with its cause, and nothing more is written.
  memory_files::reset();
  static Writer w;
  TestOutput out(&w);
  memory_files::fail(memory_files::mc_write, 1, ENOSPC);
  wr_text(&w, "abc\n", 4);
  EXPECT_FALSE(wr_flush(&w));
  EXPECT_TRUE(w.failed);
  wr_text(&w, "def\n", 4);
  EXPECT_FALSE(wr_flush(&w));
  // One call in all: the second text and the second flush stop at failed before they reach the
  // file.
  EXPECT_EQ(memory_files::calls(memory_files::mc_write), 1);
  EXPECT_EQ(out.text(), "");
  report_failure();
  EXPECT_EQ(memory_files::cause_lines(),
            std::string("plexar: a file: cannot write: ") + std::strerror(ENOSPC) + "\n");
}

TEST(Writer, ShortWritesGoOn) {
  // A device that takes a few bytes a call still gets every byte, in order.
  static Writer w;
  TestOutput out(&w);
  // The 890 bytes of output fit in one buffer, so it is the loop in write_runs that has to resume
  // inside a run, about 300 times.
  memory_files::limit_writes(3);
  std::string s;
  for (int i = 0; i < 100; i++) s += "line " + std::to_string(i) + "\n";
  wr_text(&w, s.data(), s.size());
  std::string want;
  for (char c : s) want += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(out.text(), want);
  // The limit belongs to memory_files, not to this writer, and would otherwise carry over into
  // later tests.
  memory_files::limit_writes(0);
}
