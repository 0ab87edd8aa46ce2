// put_e6 against C's "%.6e": literal edge rows, then randomized comparisons
// with snprintf over the kinds of values that make a formatter go wrong.
#include "exchange/numfmt.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>

namespace {

// put_e6 into a buffer filled with '#', checking that it stays within the
// bytes it reports and within kNumMax.
std::string put(double v) {
  char buf[kNumMax + 8];
  std::memset(buf, '#', sizeof buf);
  char* end = put_e6(buf, v);
  const std::size_t len = static_cast<std::size_t>(end - buf);
  EXPECT_LE(len, std::size_t{14}) << std::hexfloat << v;
  for (std::size_t i = len; i < sizeof buf; ++i) {
    EXPECT_EQ(buf[i], '#') << "byte " << i << " written past the end for "
                           << std::hexfloat << v;
  }
  return std::string(buf, len);
}

// The C library's "%.6e", which glibc rounds exactly. Where the C library
// is not glibc (the Windows runtime writes three exponent digits), the
// standard library's exact conversion stands in.
std::string printf_e6(double v) {
  char buf[64];
#ifdef __GLIBC__
  const int n = std::snprintf(buf, sizeof buf, "%.6e", v);
  return std::string(buf, static_cast<std::size_t>(n));
#else
  char* end =
      std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6)
          .ptr;
  return std::string(buf, end);
#endif
}

double from_bits(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// Collects the values where put_e6 and snprintf disagree and reports the
// first few, so that a broken path shows as one readable failure.
class Compare {
 public:
  void operator()(double v) {
    ++checked_;
    const std::string got = put(v), want = printf_e6(v);
    if (got == want) return;
    if (++differ_ <= 10) {
      char hex[40];
      std::snprintf(hex, sizeof hex, "%a", v);
      report_ += std::string("\n  ") + hex + ": got " + got + ", want " + want;
    }
  }
  // Also checks the neighbours, steps ulps away on both sides.
  void around(double v, int steps) {
    (*this)(v);
    double up = v, down = v;
    for (int i = 0; i < steps; ++i) {
      up = std::nextafter(up, HUGE_VAL);
      down = std::nextafter(down, -HUGE_VAL);
      if (std::isfinite(up)) (*this)(up);
      if (std::isfinite(down)) (*this)(down);
    }
  }
  ~Compare() {
    EXPECT_EQ(differ_, 0) << "of " << checked_ << " values:" << report_;
  }

 private:
  long checked_ = 0, differ_ = 0;
  std::string report_;
};

TEST(PutE6, EdgeRows) {
  struct Row {
    double v;
    const char* want;
  };
  const Row rows[] = {
      {0.0, "0.000000e+00"},
      {-0.0, "-0.000000e+00"},
      {0x1.4p+3, "1.000000e+01"},
      {1.0, "1.000000e+00"},
      {0.5, "5.000000e-01"},
      {-0x1p-2, "-2.500000e-01"},
      {0.1, "1.000000e-01"},
      {1e-5, "1.000000e-05"},
      {2.5e-7, "2.500000e-07"},
      {1e23, "1.000000e+23"},
      {1e100, "1.000000e+100"},
      {1e-100, "1.000000e-100"},
      {-1.234e-305, "-1.234000e-305"},
      {0x1p63, "9.223372e+18"},
      {0x1p64, "1.844674e+19"},
      // Carries out of the seventh digit, into a third exponent digit too.
      {9.9999999, "1.000000e+01"},
      {9.9999995, "9.999999e+00"},  // the double is just below ...95
      {0x1.3ffffef39085ep+3, "9.999999e+00"},
      {0x1.3ffffef39086p+3, "1.000000e+01"},
      {9.9999999e99, "1.000000e+100"},
      {9.9999995e22, "1.000000e+23"},  // the double is just above ...95
      {0x1.52d02b61dd1bep+76, "9.999999e+22"},
      {999999.95, "9.999999e+05"},
      {9.999999e+307, "9.999999e+307"},
      {1e308, "1.000000e+308"},
      {9.9999995e-309, "1.000000e-308"},
      {1.0000005, "1.000001e+00"},  // 0x1.000008637bd06p+0, above the half
      // Exact ties, rounded to even.
      {12345675.0, "1.234568e+07"},
      {12345665.0, "1.234566e+07"},
      {98765435.0, "9.876544e+07"},
      {99999985.0, "9.999998e+07"},
      {99999995.0, "1.000000e+08"},
      {9999999.5, "1.000000e+07"},
      {123456.25, "1.234562e+05"},
      {123456.75, "1.234568e+05"},
      {-123456.25, "-1.234562e+05"},
      {0x1p-11, "4.882812e-04"},  // 0.00048828125
      {0x1.0000000000001p-11, "4.882813e-04"},
      {0x1.fffffffffffffp-12, "4.882812e-04"},
      {0x1.8p-9, "2.929688e-03"},  // 0.0029296875
      // Not ties, but within 2^-40 of the half, where 10^k is exact in 64
      // bits (k <= 27) and the whole product tells the side.
      {1.0381745, "1.038175e+00"},
      {7.7952515, "7.795252e+00"},
      {0.0055961785, "5.596179e-03"},
      {0.0073020995, "7.302099e-03"},
      {1.7705305e-08, "1.770530e-08"},
      {1.0955095e-08, "1.095510e-08"},
      {7.0566675e-15, "7.056667e-15"},
      {2.5096175e-15, "2.509617e-15"},
      {8.2682345e-21, "8.268235e-21"},
      {1.8087225e-21, "1.808723e-21"},
      // Not ties, but within 2^-40 of the half where 10^k is not exact:
      // only an exact conversion can tell the side.
      {1.5479275e+26, "1.547928e+26"},
      {1.5650325e+26, "1.565032e+26"},
      {1.9188335e+30, "1.918833e+30"},
      {7.7148605e+30, "7.714860e+30"},
      {6.3552485e+300, "6.355248e+300"},
      {3.9925055e+300, "3.992505e+300"},
      {7.1955705e-22, "7.195570e-22"},
      {2.4850195e-22, "2.485019e-22"},
      {1.0955955e-250, "1.095596e-250"},
      {1.9112075e-250, "1.911208e-250"},
      {1.9806555e-300, "1.980656e-300"},
      {4.3607015e-300, "4.360701e-300"},
      // The ends of the range.
      {DBL_MAX, "1.797693e+308"},
      {-DBL_MAX, "-1.797693e+308"},
      {DBL_MIN, "2.225074e-308"},
      {0x0.fffffffffffffp-1022, "2.225074e-308"},
      {9.9999995e-320, "9.999889e-320"},
      {3 * DBL_TRUE_MIN, "1.482197e-323"},
      {2 * DBL_TRUE_MIN, "9.881313e-324"},
      {DBL_TRUE_MIN, "4.940656e-324"},
      {-DBL_TRUE_MIN, "-4.940656e-324"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(put(r.v), r.want) << std::hexfloat << r.v;
    EXPECT_EQ(printf_e6(r.v), r.want) << "row disagrees with the C library";
  }
}

TEST(PutE6, InfinityAndNanCarryTheirSign) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(put(inf), "+INF");
  EXPECT_EQ(put(-inf), "-INF");
  EXPECT_EQ(put(std::copysign(nan, 1.0)), "+NAN");
  EXPECT_EQ(put(std::copysign(nan, -1.0)), "-NAN");
  EXPECT_EQ(put(from_bits(0x7ff0000000000001)), "+NAN");  // signalling
  EXPECT_EQ(put(from_bits(0xfff8000000000123)), "-NAN");
}

TEST(PutE6, RandomBitPatternsMatchPrintf) {
  std::mt19937_64 rng(20240601);
  Compare cmp;
  for (int i = 0; i < 150000; ++i) {
    const double v = from_bits(rng());
    if (std::isfinite(v)) cmp(v);
  }
  // Subnormals, whose mantissa is not normalized.
  for (int i = 0; i < 30000; ++i) {
    cmp(from_bits(rng() & 0x800fffffffffffffu));
  }
}

TEST(PutE6, SumsOfTwoFloatsMatchPrintf) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<float> in_range(-1e5f, 1e5f);
  Compare cmp;
  for (int i = 0; i < 150000; ++i) {
    const float a = in_range(rng), b = in_range(rng);
    cmp(static_cast<double>(a) + static_cast<double>(b));
  }
  // Floats of any magnitude, whose sums spread over many more binades.
  for (int i = 0; i < 50000; ++i) {
    float a, b;
    const std::uint32_t ba = static_cast<std::uint32_t>(rng());
    const std::uint32_t bb = static_cast<std::uint32_t>(rng());
    std::memcpy(&a, &ba, sizeof a);
    std::memcpy(&b, &bb, sizeof b);
    if (std::isfinite(a) && std::isfinite(b)) {
      cmp(static_cast<double>(a) + static_cast<double>(b));
    }
  }
}

// Values exactly halfway between two seven-digit results: N/2 * 10^j for an
// odd N in (2*10^6, 2*10^7). For j >= 0 that is the integer N*5^j*2^(j-1);
// for j < 0 it is a double only when 5^-j divides N, and then it is
// (N / 5^-j) / 2^(1-j). Each is checked with its neighbours and negated.
TEST(PutE6, ExactTiesAndTheirNeighboursMatchPrintf) {
  std::mt19937_64 rng(99);
  Compare cmp;
  const std::uint64_t lo = 2000001, hi = 19999999;
  for (int j = -10; j <= 12; ++j) {
    std::uint64_t p5 = 1;
    for (int i = 0; i < (j < 0 ? -j : j); ++i) p5 *= 5;
    for (int i = 0; i < 4000; ++i) {
      double v;
      if (j >= 0) {
        const std::uint64_t n = (lo + rng() % (hi - lo + 1)) | 1;
        v = std::ldexp(static_cast<double>(n * p5), j - 1);
      } else {
        const std::uint64_t omin = (lo + p5 - 1) / p5, omax = hi / p5;
        const std::uint64_t o = (omin + rng() % (omax - omin + 1)) | 1;
        if (o > omax) continue;
        v = std::ldexp(static_cast<double>(o), j - 1);
      }
      cmp.around(v, 1);
      cmp.around(-v, 1);
    }
  }
  // Dyadic values k/2^n, which are ties or exact decimals at many scales.
  for (int i = 0; i < 60000; ++i) {
    const double k = static_cast<double>(rng() % (std::uint64_t{1} << 27));
    cmp(std::ldexp(k, -static_cast<int>(rng() % 64)));
  }
}

// Around every power of ten: the double nearest 9.9999995*10^e, which rounds
// to 10^(e+1) or not by a hair, the one nearest 9.999999*10^e and 10^e,
// each with two neighbours per side.
TEST(PutE6, CarriesAtEveryPowerOfTenMatchPrintf) {
  Compare cmp;
  for (int e = -324; e <= 308; ++e) {
    for (const char* mant :
         {"9.9999995", "9.999999", "1", "9.9999994999", "9.99999950001"}) {
      char text[40];
      std::snprintf(text, sizeof text, "%se%d", mant, e);
      const double v = std::strtod(text, nullptr);
      if (std::isfinite(v)) cmp.around(v, 2);
    }
  }
}

// Every binade uses its own power of ten: its ends and random mantissas.
TEST(PutE6, EveryBinadeMatchesPrintf) {
  std::mt19937_64 rng(3);
  Compare cmp;
  for (int lg = -1074; lg <= 1023; ++lg) {
    const double bottom = std::ldexp(1.0, lg);
    cmp(bottom);
    cmp(std::nextafter(lg == 1023 ? HUGE_VAL : 2 * bottom, 0.0));
    for (int i = 0; i < 20; ++i) {
      std::uint64_t b;
      if (lg >= -1022) {
        b = (static_cast<std::uint64_t>(lg + 1023) << 52) |
            (rng() & ((std::uint64_t{1} << 52) - 1));
      } else {  // subnormal: integers in [2^(lg+1074), 2^(lg+1075))
        const int top = lg + 1074;
        b = (std::uint64_t{1} << top) |
            (rng() & ((std::uint64_t{1} << top) - 1));
      }
      cmp(from_bits(b));
      cmp(-from_bits(b));
    }
  }
}

}  // namespace
