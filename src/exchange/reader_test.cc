#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "exchange/exchange.h"
#include "exchange/exchange_testing.h"

namespace {

std::vector<std::string> tokens_of(const std::string& bytes) {
  static Reader r;
  TestInput in(bytes, &r);
  std::vector<std::string> out;
  Token t;
  while (next_token(&r, &t)) out.emplace_back(t.s, t.len);
  return out;
}

// Reads one number into a target that starts as 7.0, and what is left.
struct NumResult {
  bool ok;
  float v;
  std::string rest;
};

NumResult number_of(const std::string& bytes) {
  static Reader r;
  TestInput in(bytes, &r);
  NumResult res;
  res.v = 7.0f;
  res.ok = next_number(&r, &res.v);
  int c;
  while ((c = rd_peek(&r)) >= 0) {
    res.rest += static_cast<char>(c);
    r.pos++;
  }
  return res;
}

// The reader takes plain decimals by a fast path only when more than 22
// bytes (its 19 digits, a sign, a point and a byte behind them) are left in
// its buffer; a short input always takes the general path. White space
// behind a row lets the fast path see it, and ends any number as the end of
// the data does.
const std::string kPadding(64, ' ');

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

TEST(Numbers, AcceptedFormsAndWhatStaysUnread) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    const char* in;
    bool ok;
    float v;          // 7.0 when the target keeps its value
    const char* rest;
  } rows[] = {
      {"12.5 x", true, 12.5f, " x"},
      {"  \n-3", true, -3.0f, ""},
      {"+.5,", true, 0.5f, ","},
      {"5.", true, 5.0f, ""},
      {".", false, 7.0f, ""},            // a point alone is used up
      {"-.x", false, 7.0f, "x"},         // sign and point used up
      {"- 5", false, 7.0f, " 5"},
      {"x1", false, 7.0f, "x1"},         // nothing taken
      {"e5", false, 7.0f, "e5"},
      {"1e5", true, 1e5f, ""},
      {"1E-2y", true, 0.01f, "y"},
      {"2e", true, 2.0f, ""},            // letter used up without digits
      {"2e+z", true, 2.0f, "z"},         // letter and sign used up
      {"2ex", true, 2.0f, "x"},
      {"1.5.5", true, 1.5f, ".5"},
      {"0x1p3", true, 0.0f, "x1p3"},     // no hexadecimal form
      {"inf", false, 7.0f, "inf"},       // no words without a sign
      {"+INF", true, inf, ""},
      {"-INF ", true, -inf, " "},
      {"+INFINITY", true, inf, "INITY"},
      {"+inf", false, 7.0f, "inf"},      // capital words only
      {"+INX", false, 7.0f, "X"},        // the matching letters are used up
      {"-1e39", true, -inf, ""},         // too large: infinite
      {"3.4028235e38", true, 3.4028235e38f, ""},
      {"3.40282356e38", true, 3.4028235e38f, ""},  // below halfway to 2^128
      {"3.4028236e38", true, inf, ""},             // above it
      {"1e-50", true, 0.0f, ""},
      {"-1e-50", true, -0.0f, ""},
      {"1e-45", true, 0x1p-149f, ""},    // the smallest subnormal
      {"1e999999999999999999", true, inf, ""},
      {"0.1", true, 0.1f, ""},
      {"16777217", true, 16777216.0f, ""},  // a tie, to even
      {"16777219", true, 16777220.0f, ""},
      {"-0.0", true, -0.0f, ""},
      {"0.000000000000000001", true, 1e-18f, ""},   // 19 digits: the fast path's most
      {"0.0000000000000000001", true, 1e-19f, ""},  // 20: the general path
      {"9007199254740991", true, 0x1p53f, ""},      // 2^53 - 1, exact as a double
      {"9007199254740993", true, 0x1p53f, ""},      // 2^53 + 1 is not
      // Its nearest double lies exactly halfway between two floats; the
      // number itself lies above that point and rounds up.
      {"1.000000536441803", true, 0x1.00000ap+0f, ""},
  };
  for (const Row& r : rows) {
    // As it stands, then padded: the same value and the same bytes unread.
    for (const std::string& pad : {std::string(), kPadding}) {
      SCOPED_TRACE(::testing::Message() << '"' << r.in << '"' << (pad.empty() ? "" : " padded"));
      NumResult n = number_of(r.in + pad);
      EXPECT_EQ(n.ok, r.ok);
      EXPECT_EQ(bits(n.v), bits(r.v)) << "gave " << n.v;
      EXPECT_EQ(n.rest, r.rest + pad);
    }
  }
}

TEST(Numbers, NanWords) {
  NumResult p = number_of("+NAN");
  NumResult m = number_of("-NAN");
  EXPECT_TRUE(p.ok && std::isnan(p.v) && !std::signbit(p.v));
  EXPECT_TRUE(m.ok && std::isnan(m.v) && std::signbit(m.v));
}

TEST(Numbers, LongDigitStringsRoundCorrectly) {
  // Just above the halfway point between 1 and the next float: the deciding
  // digit comes after more digits than any buffer of the reader's.
  std::string half = "1.000000059604644775390625";  // exactly halfway: to even
  EXPECT_EQ(number_of(half).v, 1.0f);
  EXPECT_EQ(number_of(half + std::string(2000, '0') + "1").v, 0x1.000002p0f);
  EXPECT_EQ(number_of(std::string(5000, '0') + "2.5").v, 2.5f);
  EXPECT_EQ(number_of("0." + std::string(5000, '0') + "1e5005").v, 1e4f);
  NumResult big = number_of(std::string(1 << 20, '9') + " x");
  EXPECT_TRUE(std::isinf(big.v));
  EXPECT_EQ(big.rest, " x");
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

TEST(Numbers, AgreeWithStrtofOnPlainDecimals) {
  // An independent oracle for the decimal forms both accept.
  uint64_t s = 12345;
  auto next = [&s] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  };
  std::string text;
  std::vector<std::string> words;
  for (int i = 0; i < 200000; i++) {
    char w[64];
    uint64_t x = next();
    switch (x % 5) {
      case 0: std::snprintf(w, sizeof w, "%.9g", static_cast<double>(static_cast<float>(x >> 11) * 0x1p-40f)); break;
      case 1: std::snprintf(w, sizeof w, "%llu.%llue%d", static_cast<unsigned long long>(x % 100000),
                            static_cast<unsigned long long>((x >> 20) % 1000000),
                            static_cast<int>((x >> 40) % 90) - 45); break;
      case 2: std::snprintf(w, sizeof w, "-%.17g", std::ldexp(static_cast<double>(x >> 12), static_cast<int>((x >> 3) % 300) - 200)); break;
      case 3: std::snprintf(w, sizeof w, "%.8e", static_cast<double>(x % 1000003) / 7.0); break;
      default: {  // exactly halfway between two floats: to even
        float f = static_cast<float>(x >> 40) * 0x1p-10f;
        double h = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 1e9f))) / 2;
        std::snprintf(w, sizeof w, "%.40f", h);
        break;
      }
    }
    words.push_back(w);
    text += w;
    text += ' ';
  }
  static Reader r;
  TestInput in(text, &r);
  for (const std::string& w : words) {
    float v = 0;
    ASSERT_TRUE(next_number(&r, &v)) << w;
    float want = std::strtof(w.c_str(), nullptr);
    EXPECT_EQ(bits(v), bits(want)) << w;
  }
}

TEST(TokenNumber, DoublePrecisionAndSigns) {
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(token_number("0.1"), 0.1);            // in double precision
  EXPECT_EQ(token_number("12abc"), 12.0);
  EXPECT_TRUE(std::signbit(token_number("-abc")));  // -0.0 after a minus
  EXPECT_FALSE(std::signbit(token_number("hs")));
  EXPECT_EQ(token_number("+INF"), std::numeric_limits<double>::infinity());
  EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW));   // infinity itself is no overflow
  EXPECT_EQ(token_number("1e39"), 1e39);           // the store into a float faults, not this
  EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW));
  EXPECT_TRUE(std::isinf(token_number("1e400")));
  EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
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

TEST(Numbers, ExponentFormsAgreeWithStrtof) {
  // Rows on the edges of the reader's short cuts, each read as it stands
  // and followed by more data; strtof is the oracle.
  const char* rows[] = {
      "1.234567e+03", "-2.500000e-01", "9.999999e-01", "-0.000000e+00",
      "16777215", "16777216", "16777215e-10", "16777215e10",  // a float's exact range
      "16777217e-10", "1e10", "1e11", "1e-10", "1e-11",
      "1e0001", "1e00001", "1e0000000000000000000000001",     // exponent digits
      "123456789012345678e-22", "123456789012345678e-23",     // a double's exact powers
      "9007199254740991e22", "9007199254740992e22",
      "1000000536441803e-15",      // halfway between two floats as a double
      "3.402823e+38", "3.4028235e+38", "3.402824e+38",   // the largest float, and beyond
      "1.175494e-38", "1.175494351e-38", "1.1754942e-38", "1.4e-45",  // the smallest normal, subnormals
      "0000000000000000001.5e1", "1234567890123456789e-5", "12345678901234567890e-5",
  };
  for (const char* row : rows) {
    for (const char* behind : {"", " 7"}) {
      SCOPED_TRACE(std::string(row) + behind);
      NumResult n = number_of(std::string(row) + behind);
      EXPECT_TRUE(n.ok);
      EXPECT_EQ(bits(n.v), bits(std::strtof(row, nullptr))) << "gave " << n.v;
      EXPECT_EQ(n.rest, behind);
    }
  }
}

TEST(Numbers, ReadWholeWhereTheBufferIsRefilled) {
  // The number begins at every place around the end of the first buffer.
  const std::string num = "-1234.5678e-2";
  for (std::size_t shift = 0; shift < 40; shift++) {
    static Reader r;
    TestInput in(std::string(kReadBuf - shift, ' ') + num + " 7 x", &r);
    float a = 0, b = 0;
    ASSERT_TRUE(next_number(&r, &a)) << shift;
    EXPECT_EQ(bits(a), bits(std::strtof(num.c_str(), nullptr))) << shift;
    ASSERT_TRUE(next_number(&r, &b)) << shift;
    EXPECT_EQ(b, 7.0f) << shift;
    EXPECT_FALSE(next_number(&r, &b)) << shift;
  }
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

TEST(Tokens, ANumberTokenCarriesTheValueTokenNumberGives) {
  const struct {
    const char* text;
    bool is_number;
  } rows[] = {
      {"10", true}, {"-1234.5678", true}, {"+.5", true}, {"5.", true},
      {"1.234567e+03", true}, {"-0", true}, {"0.1", true},
      {"12abc", false},                  // a number, but not the whole token
      {"1e", false}, {"2e+", false},     // the letter is used up: the general path
      {"1e00001", false},                // five exponent digits
      {"12345678901234567890", false},   // twenty digits
      {"9007199254740993", false},       // above 2^53
      {"+INF", false}, {"-NAN", false}, {"-", false}, {".", false}, {"ci", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    static Reader r;
    TestInput in(std::string(row.text) + " 7", &r);
    Token t;
    ASSERT_TRUE(next_token(&r, &t));
    EXPECT_STREQ(t.s, row.text);
    EXPECT_EQ(t.is_number, row.is_number);
    if (t.is_number) {
      double want = token_number(row.text);
      EXPECT_EQ(std::memcmp(&t.number, &want, sizeof want), 0) << t.number << " " << want;
    }
    ASSERT_TRUE(next_token(&r, &t));
    EXPECT_STREQ(t.s, "7");
  }
}
