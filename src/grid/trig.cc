// Arctangent, sine and cosine for the step vectors, computed the same way
// in every build of the program.
//
// The arctangent is the x87 fpatan instruction, through atanl, on every
// x86-64 build; rounded to double it gives the same bits everywhere.
//
// The sine and cosine are not left to the C library: the libraries differ
// in the last bits, and near multiples of pi/2 some lose whole digits (an
// x87 fsin reduces by a 66-bit pi), which survives rounding to single
// precision. Here they are the Taylor series, summed in long double (the
// x87 format, 64-bit significand, in every build) and rounded once to
// double:
//
//   1. x = n*pi/2 + r, |r| <= pi/4, with r kept as a pair rh + rl.
//   2. sin r and cos r as pairs hi + lo: hi is rh, or 1 - rh^2/2 with its
//      rounding error moved into lo; lo is the rest of the series.
//   3. hi + lo rounded to the nearest double, the way a single rounding
//      of the exact sum would go.
//
// Error bound. Write u = 2^-64, the relative rounding error of one long
// double operation. The reduction is off by at most 2.5*|n|*2^-159 +
// 2^-128*|r| (see reduce), and no double below 2^26 lies closer than 2^-61
// to a nonzero multiple of pi/2 (the best approximations of pi/2 by
// multiples of each binade's spacing, from the continued fraction; the
// closest is 0x1.6c6cbc45dc8dep+5, 2^-60.5 from 29*pi/2), so r has a
// relative error below 2^-70 (2^-102 for the angles of the step vectors,
// |x| < 3.2, where |r| >= 6.1e-17). The series stop where the first term
// left out is below 2^-85 of the result. In the sine, lo is at most 0.111
// of the result and carries at most 6 roundings, 6u relative; in the
// cosine, 1 - rh^2/2 is an exact pair but for 2^-92 rh^2, and lo, the part
// of at most 0.023 of the result that is rounded, carries at most 8u.
// Either way hi + lo is within 2^-64.5 of the true value, relatively,
// which is less than 2^-11 of an ulp of the double result: step 3 returns
// the correctly rounded double unless the true value lies that close to a
// midpoint between two doubles.

#include <cmath>

#include "grid/grid.h"

namespace {

using ld = long double;

// Below this the reduction's bound above holds; the step vectors stay
// below 3.2.
constexpr double kReduceMax = 0x1p26;

// 2/pi to 64 bits, only to choose n.
constexpr ld kTwoOverPi = 0x1.45f306dc9c882a54p-1L;

// pi/2 cut at fixed bit positions: P1 holds the bits down to 2^-31, P2
// those down to 2^-63, P3 those down to 2^-95, each at most 32 bits long,
// so that n*Pk is exact for |n| < 2^32; P4 is the rest, rounded to 64 bits
// (off by at most 2^-160).
constexpr ld kPio2P1 = 0x1.921fb544p+0L;
constexpr ld kPio2P2 = 0x1.0b4611ap-34L;
constexpr ld kPio2P3 = 0x1.898cc516p-64L;
constexpr ld kPio2P4 = 0x1.01b839a252049c12p-96L;

// Knuth's two-sum: s + e == a + b exactly, whatever the magnitudes.
void two_sum(ld a, ld b, ld* s, ld* e) {
  *s = a + b;
  ld bb = *s - a;
  *e = (a - (*s - bb)) + (b - bb);
}

// The same when |a| >= |b| (Dekker's fast two-sum).
void fast_two_sum(ld a, ld b, ld* s, ld* e) {
  *s = a + b;
  *e = b - (*s - a);
}

struct Reduced {
  ld rh, rl;  // r = rh + rl, |rl| <= 2^-64 |rh|
  unsigned quadrant;  // n mod 4
};

// x - n*pi/2 for |x| < kReduceMax, with n the integer nearest x*2/pi.
//
// x*2/pi is within 2^-37 of its exact value, so n is the nearest integer or
// off by one only at a half, and |r| <= pi/4 + 2^-36 < 0.7854. For n != 0,
// |x| > 0.78, so x is a multiple of 2^-53, and x - n*P1 is a multiple of
// 2^-53 below 1: exact. Taking n*P2 leaves a multiple of 2^-63 below 1: exact.
// The two-sum takes n*P3 exactly. What is rounded is the tail: P4 itself
// (2^-160 |n|), n*P4 (2^-159 |n|), and the sum of the tail with the
// two-sum's error, which is at most 2^-64 |s|: 2^-128 |s| + 2^-159 |n|.
Reduced reduce(double x) {
  ld q = x * kTwoOverPi;
  // Rounds q to an integer: at 1.5*2^63 the spacing of long doubles is 1.
  ld fn = (q + 0x1.8p63L) - 0x1.8p63L;
  long long n = static_cast<long long>(fn);
  ld t = (ld{x} - fn * kPio2P1) - fn * kPio2P2;
  ld s, e;
  two_sum(t, -(fn * kPio2P3), &s, &e);
  Reduced red;
  fast_two_sum(s, e - fn * kPio2P4, &red.rh, &red.rl);
  red.quadrant = static_cast<unsigned>(n) & 3u;
  return red;
}

// The Taylor coefficient (-1)^(k/2) / k!, correctly rounded to long double:
// k! is exact in long double up to 25!, and the one division rounds.
constexpr ld taylor(int k) {
  ld f = 1;
  for (int i = 2; i <= k; i++) f *= i;
  return (k / 2 % 2 ? -1 : 1) / f;
}

// The coefficients of one series, from 1/first! on, every other one.
struct Series {
  ld c[11];
};

constexpr Series series(int first, int count) {
  Series s{};
  for (int i = 0; i < count; i++) s.c[i] = taylor(first + 2 * i);
  return s;
}

// -1/3!, 1/5!, ..., -1/23!, and 1/4!, -1/6!, ..., -1/22!.
constexpr int kSinTerms = 11, kCosTerms = 10;
constexpr Series kSinSeries = series(3, kSinTerms);
constexpr Series kCosSeries = series(4, kCosTerms);

// The sine series from r^3 on, over r: -1/3! + z/5! - ... - z^10/23!, with
// z = r^2. The first term left out, r^25/25!, is below 2^-91 |sin r| for
// |r| <= 0.7854.
ld sin_series(ld z) {
  ld p = 0;
  for (int i = kSinTerms - 1; i >= 0; i--) p = kSinSeries.c[i] + z * p;
  return p;
}

// The cosine series from r^4 on, over r^4: 1/4! - z/6! + ... - z^9/22!. The
// first term left out, r^24/24!, is below 2^-86 |cos r|.
ld cos_series(ld z) {
  ld p = 0;
  for (int i = kCosTerms - 1; i >= 0; i--) p = kCosSeries.c[i] + z * p;
  return p;
}

struct Pair {
  ld hi, lo;
};

// sin and cos of rh + rl, |rh| < 0.7854, |rl| <= 2^-64 |rh|. The tail rl
// adds rl*cos(rh) to the sine and -rl*sin(rh) to the cosine; what that
// leaves out is below rl^2.
void sin_cos(ld rh, ld rl, Pair* sin_r, Pair* cos_r) {
  ld z = rh * rh;
  ld sin_tail = rh * z * sin_series(z);
  ld cos_tail = z * z * cos_series(z);

  // rh^2 as a + b: Veltkamp's split leaves rh_hi at most 32 bits, so that
  // a = rh_hi^2 is exact, and rh^2 - a = rh_lo * (rh_hi + rh), below
  // 2^-30 rh^2, is b with two roundings.
  ld c = rh * (0x1p32L + 1);
  ld rh_hi = c - (c - rh);
  ld rh_lo = rh - rh_hi;
  ld a = rh_hi * rh_hi;
  ld b = rh_lo * (rh_hi + rh);

  sin_r->hi = rh;
  sin_r->lo = sin_tail + rl * (1 - z / 2 + cos_tail);

  // 1 - a/2 as a pair; a/2 and b/2 are exact.
  ld one_err;
  fast_two_sum(1, -a / 2, &cos_r->hi, &one_err);
  cos_r->lo = ((one_err - b / 2) + cos_tail) - rl * (rh + sin_tail);
}

// The double nearest hi + lo, |lo| <= |hi|. The long double sum s is off
// from hi + lo by e, less than half a long double ulp; converting s to
// double can then go the wrong way only when s is exactly midway between
// two doubles, and e says which of the two is nearer.
double round_pair(Pair v) {
  ld s, e;
  fast_two_sum(v.hi, v.lo, &s, &e);
  double d = static_cast<double>(s);
  ld gap = s - d;  // exact: s and d share their leading 53 bits
  ld other = d + 2 * gap;  // the far neighbour, when s is a midpoint
  if (gap != 0 && e != 0 && static_cast<ld>(static_cast<double>(other)) == other &&
      (e > 0) == (gap > 0))
    d = static_cast<double>(other);
  return d;
}

Pair neg(Pair v) { return {-v.hi, -v.lo}; }

}  // namespace

double grid_atan(double x) { return static_cast<double>(std::atan(static_cast<long double>(x))); }

double grid_sin(double x) {
  // A zero keeps its sign: hi + lo would turn -0 into +0.
  if (x == 0) return x;
  // Infinities and NaNs give NaN, an infinity with the invalid flag, as
  // x - x does; arguments too large for the reduction are never met. The
  // test is a quiet comparison: an ordered < raises the invalid flag for a
  // NaN where the compiler makes it a signalling one (g++ does).
  if (!std::isless(std::fabs(x), kReduceMax)) return std::isfinite(x) ? std::sin(x) : x - x;
  Reduced red = reduce(x);
  Pair s, c;
  sin_cos(red.rh, red.rl, &s, &c);
  switch (red.quadrant) {
    case 0: return round_pair(s);
    case 1: return round_pair(c);
    case 2: return round_pair(neg(s));
    default: return round_pair(neg(c));
  }
}

double grid_cos(double x) {
  if (!std::isless(std::fabs(x), kReduceMax)) return std::isfinite(x) ? std::cos(x) : x - x;
  Reduced red = reduce(x);
  Pair s, c;
  sin_cos(red.rh, red.rl, &s, &c);
  switch (red.quadrant) {
    case 0: return round_pair(c);
    case 1: return round_pair(neg(s));
    case 2: return round_pair(neg(c));
    default: return round_pair(s);
  }
}
