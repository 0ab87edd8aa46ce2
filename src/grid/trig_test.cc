// The arctangent, sine and cosine of the step vectors at the angles where
// C libraries part ways: multiples of pi/2 as double and as float, the
// program's quarter turn, the edges of the reduction, and signed zeros. The
// expected values are the correctly rounded ones (glibc gives them too), so
// every build that passes computes the same step vectors.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "exchange/fpfaults.h"
#include "grid/grid.h"

namespace {

uint64_t bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct TrigRow {
  double x, sin, cos;
};

const TrigRow kTrigRows[] = {
    {0.0, 0.0, 1.0},
    {-0.0, -0.0, 1.0},  // the sign of zero survives: a -0 angle gives a -0 step
    {0x1p-1074, 0x1p-1074, 1.0},
    {0x1p-30, 0x1p-30, 1.0},
    {0x1.921fb54442d18p-1, 0x1.6a09e667f3bccp-1, 0x1.6a09e667f3bcdp-1},  // pi/4
    {1.0, 0x1.aed548f090ceep-1, 0x1.14a280fb5068cp-1},
    {0x1.921fb54442d18p+0, 1.0, 0x1.1a62633145c07p-54},   // pi/2
    {-0x1.921fb54442d18p+0, -1.0, 0x1.1a62633145c07p-54},
    {0x1.921fb6p+0, 0x1.ffffffffffff7p-1, -0x1.777a5cf72ceccp-25},  // pi/2 as float
    {1.570796327, 1.0, -0x1.c306f72cece67p-33},  // the quarter turn the program adds
    {0x1.2d97c7f3321d2p+1, 0x1.6a09e667f3bcdp-1, -0x1.6a09e667f3bccp-1},  // 3pi/4
    {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -1.0},  // pi: an x87 fsin is off here
    {0x1.921fb6p+1, -0x1.777a5cf72cec6p-24, -0x1.fffffffffffdep-1},  // pi as float
    {3.2, -0x1.de33739e82d32p-5, -0x1.ff207e2b9cbb6p-1},
    {-3.2, 0x1.de33739e82d32p-5, -0x1.ff207e2b9cbb6p-1},
    {0x1.921fb54442d18p+2, -0x1.1a62633145c07p-52, 1.0},  // 2pi
    {1e6, -0x1.6664b2568d867p-2, 0x1.df9df9906d32cp-1},   // all three parts of pi/2
    {0x1.921fb4p+19, -0x1.442d24b7f8901p-5, 0x1.ff9955219f48fp-1},
    // Where the quadrant changes: the doubles above pi/4 and 3pi/4 (the rows
    // above have those below) and on either side of 5pi/4, each reduced to
    // the largest |r|, about pi/4.
    {0x1.921fb54442d19p-1, 0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bccp-1},
    {-0x1.921fb54442d19p-1, -0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bccp-1},
    {0x1.2d97c7f3321d3p+1, 0x1.6a09e667f3bcap-1, -0x1.6a09e667f3bcfp-1},
    {0x1.f6a7a2955385ep+1, -0x1.6a09e667f3bccp-1, -0x1.6a09e667f3bcep-1},
    {0x1.f6a7a2955385fp+1, -0x1.6a09e667f3bcep-1, -0x1.6a09e667f3bcbp-1},
    // 2^-60.5 from 29pi/2, closer to a multiple of pi/2 than any other double
    // below 2^26: the reduction cancels 66 bits.
    {0x1.6c6cbc45dc8dep+5, 1.0, -0x1.6d61b58c99c43p-61},
    {0x1.fffffffffffffp+25, 0x1.aedbaf357b607p-2, -0x1.d078da6438c31p-1},  // the largest reduced
    // The sine, then the cosine, summed in long double to a midpoint between
    // two doubles: the rest of the sum decides the rounding.
    {0x1.92146ep+0, 0x1.ffffff80cc4b5p-1, 0x1.68e8883c4d2d1p-13},
    {0x1.91efcp+0, 0x1.fffff70405fa7p-1, 0x1.7faa1fd80e349p-11},
};

TEST(Trig, SineAndCosineAreCorrectlyRoundedWhereLibrariesDiffer) {
  for (const TrigRow& r : kTrigRows) {
    EXPECT_EQ(bits(grid_sin(r.x)), bits(r.sin)) << std::hexfloat << "sin " << r.x << " = "
                                                << grid_sin(r.x);
    EXPECT_EQ(bits(grid_cos(r.x)), bits(r.cos)) << std::hexfloat << "cos " << r.x << " = "
                                                << grid_cos(r.x);
  }
}

TEST(Trig, NonFiniteAnglesGiveNaN) {
  for (double x : {INFINITY, -INFINITY, NAN}) {
    EXPECT_TRUE(std::isnan(grid_sin(x))) << x;
    EXPECT_TRUE(std::isnan(grid_cos(x))) << x;
  }
}

// The step vectors look at the fault flags after each sine and cosine: a
// finite angle must raise none, an infinite one the invalid flag, and a NaN
// (from a reference point given as +NAN) none, whatever the compiler makes
// of the comparisons.
TEST(Trig, OnlyInfiniteAnglesRaiseAFault) {
  for (double (*f)(double) : {grid_sin, grid_cos}) {
    for (const TrigRow& r : kTrigRows) {
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile double v = f(r.x);
      (void)v;
      EXPECT_EQ(std::fetestexcept(kFaults), 0) << std::hexfloat << r.x;
    }
    for (double x : {INFINITY, -INFINITY}) {
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile double v = f(x);
      (void)v;
      EXPECT_EQ(std::fetestexcept(kFaults), FE_INVALID) << x;
    }
    for (double x : {NAN, -NAN}) {
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile double v = f(x);
      (void)v;
      EXPECT_EQ(std::fetestexcept(kFaults), 0) << x;
    }
  }
}

struct AtanRow {
  double x, atan;
};

const AtanRow kAtanRows[] = {
    {0.0, 0.0},
    {-0.0, -0.0},  // a horizontal axis drawn right to left
    {0x1p-1074, 0x1p-1074},
    {0.5, 0x1.dac670561bb4fp-2},
    {1.0, 0x1.921fb54442d18p-1},
    {-1.0, -0x1.921fb54442d18p-1},
    {1e300, 0x1.921fb54442d18p+0},  // all but vertical
    {INFINITY, 0x1.921fb54442d18p+0},
    {-INFINITY, -0x1.921fb54442d18p+0},
};

TEST(Trig, ArctangentIsCorrectlyRounded) {
  for (const AtanRow& r : kAtanRows)
    EXPECT_EQ(bits(grid_atan(r.x)), bits(r.atan)) << std::hexfloat << "atan " << r.x;
}

}  // namespace
