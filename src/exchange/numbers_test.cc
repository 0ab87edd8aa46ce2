#include "exchange/numbers.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "exchange/exchange_testing.h"
#include "exchange/reader.h"

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const double kInfD = std::numeric_limits<double>::infinity();

uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

uint64_t bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// A number read by the reader into a target that starts as 7.0, and what
// is left unread. With group, through next_numbers (which reads in place
// while it can), else through next_number.
struct NumResult {
  bool ok;
  float v;
  std::string rest;
};

NumResult number_of(const std::string& bytes, bool group = false) {
  static Reader r;
  TestInput in(bytes, &r);
  NumResult res;
  res.v = 7.0f;
  float* v[1] = {&res.v};
  res.ok = group ? next_numbers(&r, v, 1) == 1 : next_number(&r, &res.v);
  int c;
  while ((c = rd_peek(&r)) >= 0) {
    res.rest += static_cast<char>(c);
    r.pos++;
  }
  return res;
}

// The number at the start of s scanned with its bytes given in two pieces,
// the first k bytes and then the rest, each behind a NUL as a buffer's data
// is: the scan is given the second only when it took all of the first, as
// the reader does across a refill.
struct Scanned {
  bool ok;
  float f;
  double d;
  std::size_t taken;
};

Scanned scan_in_two(const std::string& s, std::size_t k) {
  const std::string a = s.substr(0, k), b = s.substr(k);
  NumText text;
  NumScan ns = num_start(true, &text);
  Scanned out{false, 7.0f, 7.0, 0};
  out.taken = num_scan(&ns, reinterpret_cast<const unsigned char*>(a.c_str()));
  if (out.taken == a.size())
    out.taken += num_scan(&ns, reinterpret_cast<const unsigned char*>(b.c_str()));
  out.ok = num_float(ns, &out.f);
  EXPECT_EQ(num_double(ns, &out.d), out.ok);
  return out;
}

bool fault_flags() { return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0; }

// White space before a number, of every kind; a CR is dropped by the
// reader.
const std::string kSpaceBefore = " \t\n\v\f\r ";
// Behind a row, white space ends a number as the end of the data does; it
// also lets the reader's in-place path see the number whole.
const std::string kPadding(64, ' ');

}  // namespace

// Every row is read through the reader (one number, and a group of one,
// each as it stands, after white space, and padded), through the scan with
// its bytes cut in two at every place, and through the string forms in
// double precision. f is the float the reader stores (7.0 when the target
// keeps its value), rest what stays unread, d the double of scan_number and
// token_number. Where a row is a C++ literal, d is the compiler's own
// rounding of the same text.
TEST(Numbers, AcceptedFormsAndWhatStaysUnread) {
  struct Row {
    const char* in;
    bool ok;
    float f;
    const char* rest;
    double d;
  } rows[] = {
      {"12.5 x", true, 12.5f, " x", 12.5},
      {"-3", true, -3.0f, "", -3.0},
      {"+.5,", true, 0.5f, ",", 0.5},
      {"5.", true, 5.0f, "", 5.0},
      {"0", true, 0.0f, "", 0.0},
      {".", false, 7.0f, "", 0},          // a point alone is used up
      {"-.x", false, 7.0f, "x", 0},       // sign and point used up
      {"- 5", false, 7.0f, " 5", 0},
      {"+", false, 7.0f, "", 0},
      {"x1", false, 7.0f, "x1", 0},       // nothing taken
      {"e5", false, 7.0f, "e5", 0},
      {"1e5", true, 1e5f, "", 1e5},
      {"1E-2y", true, 0.01f, "y", 1E-2},
      {"2e", true, 2.0f, "", 2.0},        // letter used up without digits
      {"2e+z", true, 2.0f, "z", 2.0},     // letter and sign used up
      {"2E-", true, 2.0f, "", 2.0},
      {"2ex", true, 2.0f, "x", 2.0},
      {".5e1", true, 5.0f, "", .5e1},
      {"1.5.5", true, 1.5f, ".5", 1.5},
      {"1e5e5", true, 1e5f, "e5", 1e5},
      {"0x1p3", true, 0.0f, "x1p3", 0.0}, // no hexadecimal form
      {"1,5", true, 1.0f, ",5", 1.0},
      {"inf", false, 7.0f, "inf", 0},     // no words without a sign
      {"INF", false, 7.0f, "INF", 0},
      {"+INF", true, kInf, "", kInfD},
      {"-INF ", true, -kInf, " ", -kInfD},
      {"+INFINITY", true, kInf, "INITY", kInfD},
      {"+inf", false, 7.0f, "inf", 0},    // capital words only
      {"+INX", false, 7.0f, "X", 0},      // the matching letters are used up
      {"-NA", false, 7.0f, "", 0},
      {"+NAX", false, 7.0f, "X", 0},
      {"-1e39", true, -kInf, "", -1e39},  // too large for a float: infinite
      {"3.4028235e38", true, 3.4028235e38f, "", 3.4028235e38},
      {"3.40282356e38", true, 3.4028235e38f, "", 3.40282356e38},  // below halfway to 2^128
      {"3.4028236e38", true, kInf, "", 3.4028236e38},             // above it
      // 2^128 itself, in digits: infinite as a float, exact as a double.
      {"340282366920938463463374607431768211456", true, kInf, "", 0x1p128},
      {"1e-50", true, 0.0f, "", 1e-50},
      {"-1e-50", true, -0.0f, "", -1e-50},
      {"1e-45", true, 0x1p-149f, "", 1e-45},    // the smallest subnormal
      {"7.1e-46", true, 0x1p-149f, "", 7.1e-46},  // above half of it
      {"7e-46", true, 0.0f, "", 7e-46},           // below
      {"1.1754942e-38", true, 0x1.fffffcp-127f, "", 1.1754942e-38},  // the largest subnormal
      {"1.17549435e-38", true, 0x1p-126f, "", 1.17549435e-38},       // the smallest normal
      {"1e999999999999999999", true, kInf, "", kInfD},
      {"1e-999999999999999999", true, 0.0f, "", 0.0},
      {"0e999999999999999999", true, 0.0f, "", 0.0},
      {"0.1", true, 0.1f, "", 0.1},
      {"16777217", true, 16777216.0f, "", 16777217.0},  // a tie, to even
      {"16777219", true, 16777220.0f, "", 16777219.0},
      {"-0", true, -0.0f, "", -0.0},
      {"-0.0", true, -0.0f, "", -0.0},
      {"-.0e5", true, -0.0f, "", -.0e5},
      {"1e22", true, 1e22f, "", 1e22},    // the largest exact power of ten of a double
      {"1e23", true, 1e23f, "", 1e23},    // the first that is not
      {"1e-22", true, 1e-22f, "", 1e-22},
      {"1e-23", true, 1e-23f, "", 1e-23},
      {"1e0001", true, 10.0f, "", 1e0001},
      {"1e00000000000000000000000001", true, 10.0f, "", 10.0},  // exponent digits without end
      {"123456789012345678e-22", true, 123456789012345678e-22f, "", 123456789012345678e-22},
      {"1234567890123456789", true, 1234567890123456789.0f, "", 1234567890123456789.0},
      // 19 significant digits, the most the mantissa holds, and 20.
      {"9999999999999999999", true, 9999999999999999999.0f, "", 9999999999999999999.0},
      {"12345678901234567890", true, 12345678901234567890.0f, "", 12345678901234567890.0},
      {"1234567890123456789.5", true, 1234567890123456789.5f, "", 1234567890123456789.5},
      // Leading zeros are not significant, before or after the point.
      {"0000000000000000001.5e1", true, 15.0f, "", 15.0},
      {"0.00000000000000000001234567890123456789e20", true, 1.234567890123456789f, "",
       1.234567890123456789},
      {"9007199254740991", true, 0x1p53f, "", 9007199254740991.0},  // 2^53 - 1, exact as a double
      {"9007199254740993", true, 0x1p53f, "", 9007199254740992.0},  // 2^53 + 1 is not: to even
      // Its nearest double lies exactly halfway between two floats; the
      // number itself lies above that point and rounds up.
      {"1.000000536441803", true, 0x1.00000ap+0f, "", 1.000000536441803},
      {"1000000536441803e-15", true, 0x1.00000ap+0f, "", 1000000536441803e-15},
      // Exactly halfway between 1 and the next float: to even; and a digit
      // above it, far behind the point.
      {"1.000000059604644775390625", true, 1.0f, "", 1.000000059604644775390625},
      {"1.0000000596046447753906250000000001", true, 0x1.000002p0f, "",
       1.0000000596046447753906250000000001},
      {"-1.0000000596046447753906249999999999", true, -1.0f, "",
       -1.0000000596046447753906249999999999},
  };
  for (const Row& row : rows) {
    const std::string in = row.in;
    const std::size_t taken = in.size() - std::strlen(row.rest);
    for (bool group : {false, true}) {
      for (const std::string& before : {std::string(), kSpaceBefore}) {
        for (const std::string& pad : {std::string(), kPadding}) {
          SCOPED_TRACE(::testing::Message() << '"' << row.in << '"' << (group ? " group" : "")
                                            << (before.empty() ? "" : " after space")
                                            << (pad.empty() ? "" : " padded"));
          std::feclearexcept(FE_ALL_EXCEPT);
          NumResult n = number_of(before + in + pad, group);
          EXPECT_EQ(n.ok, row.ok);
          EXPECT_EQ(bits(n.v), bits(row.f)) << "gave " << n.v;
          EXPECT_EQ(n.rest, row.rest + pad);
          EXPECT_FALSE(fault_flags());  // reading a number never faults
        }
      }
    }
    for (std::size_t k = 0; k <= in.size(); k++) {
      SCOPED_TRACE(::testing::Message() << '"' << row.in << "\" cut after " << k);
      Scanned s = scan_in_two(in, k);
      EXPECT_EQ(s.ok, row.ok);
      EXPECT_EQ(s.taken, taken);
      if (row.ok) {
        EXPECT_EQ(bits(s.f), bits(row.f)) << "gave " << s.f;
        EXPECT_EQ(bits(s.d), bits(row.d)) << "gave " << s.d;
      }
    }
    SCOPED_TRACE(::testing::Message() << '"' << row.in << "\" as a string");
    double d = 7.0;
    EXPECT_EQ(scan_number(row.in, true, &d), row.ok ? taken : 0);
    const double want = row.ok ? row.d : row.in[0] == '-' ? -0.0 : 0.0;
    EXPECT_EQ(bits(d), bits(row.ok ? row.d : 7.0)) << "gave " << d;
    EXPECT_EQ(bits(token_number(row.in)), bits(want)) << "gave " << token_number(row.in);
  }
}

TEST(Numbers, NanWords) {
  for (const char* s : {"+NAN", "-NAN"}) {
    SCOPED_TRACE(s);
    const bool neg = s[0] == '-';
    for (bool group : {false, true}) {
      NumResult n = number_of(s, group);
      EXPECT_TRUE(n.ok);
      EXPECT_TRUE(std::isnan(n.v));
      EXPECT_EQ(std::signbit(n.v), neg);
      EXPECT_EQ(n.rest, "");
    }
    for (std::size_t k = 0; k <= 4; k++) {
      Scanned sc = scan_in_two(s, k);
      EXPECT_TRUE(sc.ok && std::isnan(sc.f) && std::isnan(sc.d));
      EXPECT_EQ(std::signbit(sc.f), neg);
      EXPECT_EQ(std::signbit(sc.d), neg);
    }
    const double d = token_number(s);
    EXPECT_TRUE(std::isnan(d));
    EXPECT_EQ(std::signbit(d), neg);
  }
}

TEST(Numbers, WordsOnlyWhereAllowed) {
  // The command line has no words: the sign is no number, and none is read.
  double v = 5.0;
  EXPECT_EQ(scan_number("+INF", false, &v), 0u);
  EXPECT_EQ(scan_number("-NAN", false, &v), 0u);
  EXPECT_EQ(v, 5.0);
  EXPECT_EQ(scan_number("-2.5e1x", false, &v), 6u);
  EXPECT_EQ(v, -25.0);
}

TEST(Numbers, LongDigitStringsRoundCorrectly) {
  // Each longer than a buffer of the reader's, or with its deciding digit
  // far behind the point. The expected values are literals: the Windows
  // build's strtof and strtod are not right on digit strings this long.
  const std::string half = "1.000000059604644775390625";  // exactly halfway: to even
  const struct {
    std::string text;
    float f;
    double d;
  } rows[] = {
      {half, 1.0f, 1.000000059604644775390625},
      // Just above halfway: up; as a double, just above the double halfway is.
      {half + std::string(2000, '0') + "1", 0x1.000002p0f, 1.000000059604644775390625},
      {std::string(5000, '0') + "2.5", 2.5f, 2.5},
      {"0." + std::string(5000, '0') + "1e5005", 1e4f, 1e4},
      {std::string(1 << 20, '9'), kInf, kInfD},
      // -1111111111.111... and 12345678901234567890.1234...: the digits
      // beyond these literals' cannot move the rounding.
      {"-" + std::string(300000, '1') + "e-299990", -1111111111.11111111111f,
       -1111111111.11111111111},
      {"0." + std::string(300000, '0') + "123456789012345678901234567890e300020",
       12345678901234567890.123456789f, 12345678901234567890.123456789},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text.substr(0, 40) + "... of " + std::to_string(row.text.size()) + " bytes");
    for (bool group : {false, true}) {
      NumResult n = number_of(row.text + " x", group);
      EXPECT_TRUE(n.ok);
      EXPECT_EQ(bits(n.v), bits(row.f)) << "gave " << n.v;
      EXPECT_EQ(n.rest, " x");
    }
    EXPECT_EQ(bits(token_number(row.text.c_str())), bits(row.d));
  }
}

TEST(Numbers, AWrittenExponentOutweighsAnyCountOfZeros) {
  // Ten million zeros behind the point, and an exponent that makes up for
  // them: the exponent is not cut short, however long the digits run.
  const std::string row = "0." + std::string(10000000, '0') + "25e10000001";
  EXPECT_EQ(token_number(row.c_str()), 2.5);
  NumResult n = number_of(row);
  EXPECT_TRUE(n.ok);
  EXPECT_EQ(n.v, 2.5f);
}

TEST(Numbers, ExponentFormsAgreeWithStrtof) {
  // Forms as the writer makes them, and rows on the edges of the fast path
  // and of the float range; each as it stands and followed by more data.
  // strtof and strtod are the oracles.
  const char* rows[] = {
      "1.234567e+03", "-2.500000e-01", "9.999999e-01", "-0.000000e+00",
      "16777215", "16777216", "16777215e-10", "16777215e10",  // a float's exact range
      "16777217e-10", "1e10", "1e11", "1e-10", "1e-11",
      "1e0001", "1e00001", "1e0000000000000000000000001",     // exponent digits
      "123456789012345678e-22", "123456789012345678e-23",     // a double's exact powers
      "9007199254740991e22", "9007199254740992e22", "9007199254740991e-22",
      "1000000536441803e-15",      // halfway between two floats as a double
      "3.402823e+38", "3.4028235e+38", "3.402824e+38",   // the largest float, and beyond
      "1.175494e-38", "1.175494351e-38", "1.1754942e-38", "1.4e-45",  // the smallest normal, subnormals
      "0000000000000000001.5e1", "1234567890123456789e-5", "12345678901234567890e-5",
      "1.7976931348623157e308", "1.7976931348623159e308",  // a double's largest, and beyond
      "4.9406564584124654e-324", "2.4703282292062327e-324", "2.4703282292062328e-324",
  };
  for (const char* row : rows) {
    for (const char* behind : {"", " 7"}) {
      SCOPED_TRACE(std::string(row) + behind);
      for (bool group : {false, true}) {
        NumResult n = number_of(std::string(row) + behind, group);
        EXPECT_TRUE(n.ok);
        EXPECT_EQ(bits(n.v), bits(std::strtof(row, nullptr))) << "gave " << n.v;
        EXPECT_EQ(n.rest, behind);
      }
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    const double want = std::strtod(row, nullptr);
    EXPECT_EQ(bits(token_number(row)), bits(want)) << row;
  }
}

TEST(Numbers, AgreeWithStrtofOnPlainDecimals) {
  // An independent oracle for the decimal forms both accept, in single
  // precision through the reader and in double precision as tokens.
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
    text += i % 3 == 2 ? '\n' : ' ';
  }
  static Reader r;
  TestInput in(text, &r);
  // One number at a time, and groups of three as the body reads them.
  for (std::size_t i = 0; i < words.size(); i += 3) {
    float v[3] = {0, 0, 0};
    float* pv[3] = {&v[0], &v[1], &v[2]};
    const int n = words.size() - i < 3 ? static_cast<int>(words.size() - i) : 3;
    if (i % 2 == 0) {
      ASSERT_EQ(next_numbers(&r, pv, n), n) << words[i];
    } else {
      for (int k = 0; k < n; k++) ASSERT_TRUE(next_number(&r, pv[k])) << words[i + k];
    }
    for (int k = 0; k < n; k++) {
      const std::string& w = words[i + static_cast<std::size_t>(k)];
      EXPECT_EQ(bits(v[k]), bits(std::strtof(w.c_str(), nullptr))) << w;
      EXPECT_EQ(bits(token_number(w.c_str())), bits(std::strtod(w.c_str(), nullptr))) << w;
    }
  }
}

TEST(TokenNumber, DoublePrecisionAndSigns) {
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(token_number("0.1"), 0.1);            // in double precision
  EXPECT_EQ(token_number("12abc"), 12.0);
  EXPECT_TRUE(std::signbit(token_number("-abc")));  // -0.0 after a minus
  EXPECT_FALSE(std::signbit(token_number("hs")));
  EXPECT_FALSE(std::signbit(token_number("+x")));
  EXPECT_EQ(token_number("+INF"), std::numeric_limits<double>::infinity());
  EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW));   // infinity itself is no overflow
  EXPECT_EQ(token_number("1e39"), 1e39);           // the store into a float faults, not this
  EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW));
  EXPECT_EQ(token_number("1e-400"), 0.0);          // underflow is no fault
  EXPECT_FALSE(fault_flags());
  EXPECT_TRUE(std::isinf(token_number("1e400")));
  EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_TRUE(std::isinf(token_number(("1" + std::string(400, '0')).c_str())));
  EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
  std::feclearexcept(FE_ALL_EXCEPT);
}
