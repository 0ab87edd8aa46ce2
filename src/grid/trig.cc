// Arctangent, sine and cosine for the step vectors, computed the same way
// in every build of the program.
//
// The arctangent is the x87 fpatan instruction, through atanl, on every
// x86-64 build; rounded to double it gives the same bits everywhere.
//
// The sine and cosine are not left to the C library: the libraries differ
// in the last bits, and near multiples of pi/2 some lose whole digits (an
// x87 fsin reduces by a 66-bit pi), which survives rounding to single
// precision. Here they are plain double arithmetic, which IEEE 754 fixes
// bit for bit: the argument is reduced by pi/2 in up to three steps, and
// polynomials on |r| <= pi/4 do the rest. The reduction, the kernels and
// their coefficients are those of fdlibm, in the form FreeBSD's libm gives
// them, under this notice:
//
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//
//   Developed at SunPro, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this
//   software is freely granted, provided that this notice
//   is preserved.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "grid/grid.h"

namespace {

// The reduction below is exact to the last bit for |x| < 2^20 * pi/2, far
// beyond the +-3.2 that the step vectors meet.
constexpr double kReduceMax = 0x1.921fb6p+20;
// Below this, pi/4 and a hair more, the kernels take the argument as it is.
constexpr double kPio4 = 0x1.921fcp-1;

// 2/pi, and pi/2 in three 33-bit parts with the tail after each part.
constexpr double kInvPio2 = 0x1.45f306dc9c883p-1;
constexpr double kPio2_1 = 0x1.921fb544p+0;
constexpr double kPio2_1t = 0x1.0b4611a626331p-34;
constexpr double kPio2_2 = 0x1.0b4611a6p-34;
constexpr double kPio2_2t = 0x1.3198a2e037073p-69;
constexpr double kPio2_3 = 0x1.3198a2ep-69;
constexpr double kPio2_3t = 0x1.b839a252049c1p-104;

int exponent_bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return static_cast<int>((b >> 52) & 0x7FF);
}

// x - n*pi/2 as y[0] + y[1], |y[0]| about pi/4 at most; returns n. Each
// further part of pi/2 is taken only when the one before cancelled so many
// leading bits that the result would not be exact to 53 bits.
int reduce(double x, double y[2]) {
  // Rounds to the nearest integer without a library call (x*2/pi < 2^51).
  double fn = x * kInvPio2 + 0x1.8p52;
  fn = fn - 0x1.8p52;
  int n = static_cast<int>(fn);
  double r = x - fn * kPio2_1;
  double w = fn * kPio2_1t;
  int ex = exponent_bits(x);
  y[0] = r - w;
  if (ex - exponent_bits(y[0]) > 16) {
    double t = r;
    w = fn * kPio2_2;
    r = t - w;
    w = fn * kPio2_2t - ((t - r) - w);
    y[0] = r - w;
    if (ex - exponent_bits(y[0]) > 49) {
      t = r;
      w = fn * kPio2_3;
      r = t - w;
      w = fn * kPio2_3t - ((t - r) - w);
      y[0] = r - w;
    }
  }
  y[1] = (r - y[0]) - w;
  return n;
}

// sin(x + y) for |x| <= pi/4, y the tail of x; has_tail false when y is 0.
double kernel_sin(double x, double y, bool has_tail) {
  constexpr double S1 = -0x1.5555555555549p-3;
  constexpr double S2 = 0x1.111111110f8a6p-7;
  constexpr double S3 = -0x1.a01a019c161d5p-13;
  constexpr double S4 = 0x1.71de357b1fe7dp-19;
  constexpr double S5 = -0x1.ae5e68a2b9cebp-26;
  constexpr double S6 = 0x1.5d93a5acfd57cp-33;
  double z = x * x;
  double w = z * z;
  double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
  double v = z * x;
  if (!has_tail) return x + v * (S1 + z * r);
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x + y) for |x| <= pi/4, y the tail of x.
double kernel_cos(double x, double y) {
  constexpr double C1 = 0x1.555555555554cp-5;
  constexpr double C2 = -0x1.6c16c16c15177p-10;
  constexpr double C3 = 0x1.a01a019cb1590p-16;
  constexpr double C4 = -0x1.27e4f809c52adp-22;
  constexpr double C5 = 0x1.1ee9ebdb4b1c4p-29;
  constexpr double C6 = -0x1.8fae9be8838d4p-37;
  double z = x * x;
  double w = z * z;
  double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
  double hz = 0.5 * z;
  w = 1.0 - hz;
  // 1 - z/2 split so that its rounding error is added back in.
  return w + (((1.0 - w) - hz) + (z * r - x * y));
}

}  // namespace

double grid_atan(double x) { return static_cast<double>(std::atan(static_cast<long double>(x))); }

double grid_sin(double x) {
  double a = std::fabs(x);
  // Below 2^-26, sin x is x to the last bit; this also keeps the sign of -0.
  if (a < 0x1p-26) return x;
  if (a < kPio4) return kernel_sin(x, 0.0, false);
  // Infinities and NaNs give NaN (and the invalid flag) as x - x does;
  // arguments too large for the reduction are never met.
  if (!(a < kReduceMax)) return std::isfinite(x) ? std::sin(x) : x - x;
  double y[2];
  switch (reduce(x, y) & 3) {
    case 0: return kernel_sin(y[0], y[1], true);
    case 1: return kernel_cos(y[0], y[1]);
    case 2: return -kernel_sin(y[0], y[1], true);
    default: return -kernel_cos(y[0], y[1]);
  }
}

double grid_cos(double x) {
  double a = std::fabs(x);
  if (a < 0x1.6a09ep-27) return 1.0;  // cos x rounds to 1
  if (a < kPio4) return kernel_cos(x, 0.0);
  if (!(a < kReduceMax)) return std::isfinite(x) ? std::cos(x) : x - x;
  double y[2];
  switch (reduce(x, y) & 3) {
    case 0: return kernel_cos(y[0], y[1]);
    case 1: return -kernel_sin(y[0], y[1], true);
    case 2: return -kernel_cos(y[0], y[1]);
    default: return kernel_sin(y[0], y[1], true);
  }
}
