#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "exchange/exchange_testing.h"
#include "exchange/numbers.h"
#include "exchange/reader.h"
#include "exchange/writer.h"

namespace {

std::vector<std::string> tokens_of(const std::string& bytes) {
  static Reader r;
  TestInput in(bytes, &r);
  std::vector<std::string> out;
  Token t;
  while (next_token(&r, &t)) out.emplace_back(t.s, t.len);
  return out;
}

uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

}  // namespace

TEST(Tokens, WhiteSpaceCrAndCtrlZ) {
  using V = std::vector<std::string>;
  EXPECT_EQ(tokens_of("a b\tc\nd\ve\ff"), (V{"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(tokens_of("ab\rcd ef"), (V{"abcd", "ef"}));          // a CR is dropped anywhere
  EXPECT_EQ(tokens_of("a\r\nb\r\n\x1a" "c d"), (V{"a", "b"}));    // data ends at Ctrl-Z
  EXPECT_EQ(tokens_of("\x81\x99x \xff\x80"), (V{"\x81\x99x", "\xff\x80"}));  // high bytes are ordinary
  EXPECT_EQ(tokens_of(std::string("a\0b c", 5)), (V{std::string("a\0b", 3), "c"}));
  EXPECT_EQ(tokens_of(" \t\n\r "), V{});
  EXPECT_EQ(tokens_of(""), V{});
}

TEST(Tokens, LongTokenIsCutAfter256Bytes) {
  std::string big(600, 'x');
  big[256] = 'y';
  auto t = tokens_of(big + " z");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0], std::string(256, 'x'));
  EXPECT_EQ(t[1], "y" + std::string(255, 'x'));
  EXPECT_EQ(t[2], std::string(88, 'x'));
  EXPECT_EQ(t[3], "z");
}

TEST(Tokens, CrBytesAcrossBufferRefills) {
  // More than one buffer of CR bytes between two tokens.
  std::string s = "a" + std::string(kReadBuf + 10, '\r') + "b\r\n";
  EXPECT_EQ(tokens_of(s), (std::vector<std::string>{"ab"}));
}

TEST(Numbers, GroupsEndAtTheFirstFailure) {
  static Reader r;
  TestInput in("1 2 x 4", &r);
  float a = 0, b = 0, c = 9, d = 9;
  float* v[4] = {&a, &b, &c, &d};
  EXPECT_EQ(next_numbers(&r, v, 4), 2);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 2.0f);
  EXPECT_EQ(c, 9.0f);
  EXPECT_EQ(d, 9.0f);
  Token t;
  ASSERT_TRUE(next_token(&r, &t));
  EXPECT_STREQ(t.s, "x");  // the failing byte stays to be read

  static Reader r2;
  TestInput in2("1\n\n 2", &r2);  // line ends are white space
  float* w[3] = {&a, &b, &c};
  EXPECT_EQ(next_numbers(&r2, w, 3), 2);             // the data ends the group
  EXPECT_EQ(c, 9.0f);
}

TEST(Lines, RestOfLineIsTakenWhole) {
  static Reader r;
  std::string longline(100000, 'q');
  TestInput in(" 2.5\r\n" + longline + "\nlast", &r);
  static Line l;
  line_init(&l);
  ASSERT_TRUE(rest_of_line(&r, &l));
  EXPECT_EQ(std::string(l.p, l.len), " 2.5\n");
  ASSERT_TRUE(rest_of_line(&r, &l));
  EXPECT_EQ(std::string(l.p, l.len), longline + "\n");
  ASSERT_TRUE(rest_of_line(&r, &l));
  EXPECT_EQ(std::string(l.p, l.len), "last\n");   // a line end is supplied
  ASSERT_TRUE(rest_of_line(&r, &l));
  EXPECT_EQ(std::string(l.p, l.len), "\n");       // nothing left at all
  line_free(&l);
}

TEST(Lines, SeparatorIsAWholeLine) {
  struct Row {
    const char* in;
    bool sep;
  } rows[] = {
      {"#\nx", true},
      {"#\r\nx", true},
      {"#", false},      // no line end behind it
      {"# x\n", false},
      {"##\n", false},
      {"x#\n", false},
      {"", false},
  };
  for (const Row& row : rows) {
    static Reader r;
    TestInput in(row.in, &r);
    EXPECT_EQ(at_separator(&r), row.sep) << row.in;
  }
}

TEST(Lines, SeparatorFoundAcrossARefill) {
  // The '#' is the last byte of one buffer and its line feed the first of
  // the next.
  static Reader r;
  static Writer w;
  std::string head(kReadBuf - 2, 'h');
  TestInput in(head + "\n#\nbody", &r);
  TestOutput out(&w);
  copy_line(&r, &w);
  EXPECT_TRUE(at_separator(&r));
  Token t;
  ASSERT_TRUE(next_token(&r, &t));
  EXPECT_STREQ(t.s, "body");
}

TEST(Numbers, ReadWholeWhereTheBufferIsRefilled) {
  // Each number begins at every place around the end of the first buffer,
  // so that the scan is cut at every step: in the digits before and after
  // the point, in a mantissa too long for the fast path, in the exponent
  // and in a word.
  const std::string nums[] = {"-1234.5678e-2", "+0.000123456789012345678901234567e+3", "-INF"};
  for (const std::string& num : nums) {
    for (std::size_t shift = 0; shift < num.size() + 4; shift++) {
      SCOPED_TRACE(num + " at " + std::to_string(shift));
      static Reader r;
      TestInput in(std::string(kReadBuf - shift, ' ') + num + " 7 x", &r);
      float a = 0, b = 0;
      ASSERT_TRUE(next_number(&r, &a));
      EXPECT_EQ(bits(a), bits(std::strtof(num.c_str(), nullptr)));
      ASSERT_TRUE(next_number(&r, &b));
      EXPECT_EQ(b, 7.0f);
      EXPECT_FALSE(next_number(&r, &b));
    }
  }
}

TEST(Numbers, WhatIsUsedUpStaysUsedUpAcrossARefill) {
  // A sign and a point at the end of one buffer, and the byte that does
  // not fit at the start of the next: the two are taken, the byte is not.
  static Reader r;
  TestInput in(std::string(kReadBuf - 2, ' ') + "-.x", &r);
  float v = 7.0f;
  EXPECT_FALSE(next_number(&r, &v));
  EXPECT_EQ(v, 7.0f);
  Token t;
  ASSERT_TRUE(next_token(&r, &t));
  EXPECT_STREQ(t.s, "x");
}

TEST(Numbers, AGroupReadWholeWhereTheBufferIsRefilled) {
  // A group whose first number fills the buffer, and the end of the buffer
  // falling anywhere among the numbers after it.
  const std::string rest = "-1234.5678e-2 \n 7.25  +1e1 x";
  for (std::size_t shift = 1; shift < 40; shift++) {
    SCOPED_TRACE(shift);
    static Reader r;
    TestInput in("9" + std::string(kReadBuf - 1 - shift, ' ') + rest, &r);
    float a = 0, b = 0, c = 0, d = 0, e = 5;
    float* v[5] = {&a, &b, &c, &d, &e};
    ASSERT_EQ(next_numbers(&r, v, 5), 4);
    EXPECT_EQ(a, 9.0f);
    EXPECT_EQ(bits(b), bits(std::strtof("-1234.5678e-2", nullptr)));
    EXPECT_EQ(c, 7.25f);
    EXPECT_EQ(d, 10.0f);
    EXPECT_EQ(e, 5.0f);
    Token t;
    ASSERT_TRUE(next_token(&r, &t));
    EXPECT_STREQ(t.s, "x");
  }
}

TEST(Tokens, TakenWholeWhereTheBufferIsRefilled) {
  const std::string longest(kTokenMax, 't');
  for (std::size_t shift = 0; shift < kTokenMax + 10; shift += 7) {
    SCOPED_TRACE(shift);
    auto t = tokens_of(std::string(kReadBuf - shift, '\n') + "abc " + longest + "uv w");
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0], "abc");
    EXPECT_EQ(t[1], longest);
    EXPECT_EQ(t[2], "uv");  // the rest of the token that was cut
    EXPECT_EQ(t[3], "w");
  }
}

TEST(Tokens, ANumberTokenHasTheValueTokenNumberGives) {
  // The value the body takes from a token, whether next_token had it or
  // not: bit for bit token_number's, and the token read whole either way.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* text;
    double value;
  } rows[] = {
      {"10", 10.0}, {"-1234.5678", -1234.5678}, {"+.5", 0.5}, {"5.", 5.0},
      {"1.234567e+03", 1234.567}, {"-0", -0.0}, {"0.1", 0.1},
      {"12abc", 12.0},                 // a number, but not the whole token
      {"1e", 1.0}, {"2e+", 2.0},       // the letter and its sign are used up
      {"1e00001", 10.0},               // five exponent digits
      {"1e22", 1e22}, {"1e23", 1e23}, {"1e-22", 1e-22}, {"1e-23", 1e-23},
      {"1234567890123456789", 1234567890123456789.0},     // nineteen digits
      {"12345678901234567890", 12345678901234567890.0},   // twenty
      {"9007199254740991", 9007199254740991.0},           // 2^53 - 1
      {"9007199254740993", 9007199254740992.0},           // 2^53 + 1: to even
      {"1e400", std::numeric_limits<double>::infinity()},
      {"+INF", std::numeric_limits<double>::infinity()}, {"-NAN", -nan},
      {"-", -0.0}, {".", 0.0}, {"ci", 0.0}, {"-ci", -0.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    static Reader r;
    TestInput in(std::string(row.text) + " 7", &r);
    Token t;
    ASSERT_TRUE(next_token(&r, &t));
    EXPECT_STREQ(t.s, row.text);
    std::feclearexcept(FE_ALL_EXCEPT);
    const double got = token_value(&t);
    const double want = token_number(row.text);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0) << got << " " << want;
    if (std::isnan(row.value)) {
      EXPECT_TRUE(std::isnan(got));
      EXPECT_EQ(std::signbit(got), std::signbit(row.value));
    } else {
      EXPECT_EQ(std::memcmp(&got, &row.value, sizeof got), 0) << got;
    }
    ASSERT_TRUE(next_token(&r, &t));
    EXPECT_STREQ(t.s, "7");
  }
}

TEST(Tokens, ALongRunOfDigitsIsCutAndEachPartIsANumber) {
  // 600 digits: tokens of 256, 256 and 88 digits, each read by itself.
  std::string digits = "1" + std::string(599, '0');
  static Reader r;
  TestInput in(digits + " x", &r);
  Token t;
  const std::size_t lens[] = {256, 256, 88};
  const double values[] = {1e255, 0.0, 0.0};
  for (int k = 0; k < 3; k++) {
    ASSERT_TRUE(next_token(&r, &t));
    EXPECT_EQ(t.len, lens[k]);
    EXPECT_EQ(token_value(&t), values[k]);
  }
  ASSERT_TRUE(next_token(&r, &t));
  EXPECT_STREQ(t.s, "x");
}
