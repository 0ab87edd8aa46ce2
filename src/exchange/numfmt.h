// Numbers written the way the output files show them: a double in C's
// "%.6e" form, exact for every double, without printf, locale or allocation.
// The writer, put_e6 at the end of this header, is inline: the copies call
// it for every number they write.
#ifndef PLEXAR_EXCHANGE_NUMFMT_H_
#define PLEXAR_EXCHANGE_NUMFMT_H_

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

/// Largest number of bytes put_e6 writes: sign, 8 mantissa chars, 'e', sign,
/// 3 exponent digits, which is 14 ("-1.797693e+308"). The constant keeps a
/// margin of two bytes over that.
constexpr std::size_t kNumMax = 16;

/// The rare values put_e6 cannot settle on its common path (numfmt.cc).
char* put_e6_open(char* p, double v);

// put_e6: a double in "%.6e" form by fixed-precision scaling with a cached
// power of ten, a proven error bound, and an exact fallback.
//
// Exponent. A finite nonzero |v| is m * 2^(L-52) with m in [2^52, 2^53)
// (subnormals normalized) and L = floor(log2 |v|). E0 = floor(L * log10 2)
// gives 10^E0 <= 2^L <= |v| < 2^(L+1) < 2 * 10^(E0+1), so the decimal
// exponent E is E0 or E0 + 1; comparing the bits of |v| with those of the
// least double >= 10^(E0+1) (kTenUp; positive doubles order like their
// bits) says which. Then X = |v| * 10^k with k = 6 - E lies in
// [10^6, 10^7): its integer part holds the seven significant digits
// (kDigits) to write.
//
// Scaling. kPow10 holds P = round(10^k * 2^(63-b)) with b = floor(k log2 10),
// so P is in [2^63, 2^64) and off by at most 1/2. The mantissa, shifted left
// by s = L + b - 12 (always 6 to 11, so it stays below 2^64), times P is one
// exact 64x64->128-bit product Q whose high word hi is X * 2^39. Let T be the
// same product with the unrounded power: |Q - T| <= (m * 2^s) / 2 < 2^63, so
// T / 2^64 lies in (hi - 1/2, hi + 3/2). The high word alone knows X to 3/2
// units of 2^-39.
//
// Rounding. The digits are n = hi >> 39; what decides the last one is
// g = hi mod 2^39 against half = 2^38. The true g* satisfies
// g - 1/2 < g* < g + 3/2, hence
//   g <= half - 2  ->  g* < half: round down;
//   g >= half + 1  ->  g* > half: round up;
// and only g in {half - 1, half} is open, a window of 2^-38 in X around the
// half. Exact ties land there, which sums of two floats often are
// (123456.25 -> 1.234562e+05), and other values with a chance near 2^-38.
//
// The open window is settled exactly, or handed on:
// - for k in [0, 27], 5^k < 2^63, so P is exact, Q = T, and g* = g + lo/2^64
//   with lo the low word of Q: the tie is g == half with lo == 0;
// - otherwise X is a tie exactly when it is a half-integer. With |v| = m' * 2^e
//   and m' odd: for k >= 0 that needs m' * 5^k < 2 * 10^7, impossible beyond
//   k = 10, so never here; for k < 0 it holds iff e = -k - 1 and 5^-k divides
//   m', which m' < 2^53 allows only for -k <= 22.
// Ties round to even. Anything else in the window is written by
// std::to_chars, which is exact; values that are sums of two floats never
// get there.
//
// A carry out of 9999999 gives 1000000 and one more in the exponent (an
// approximate n of 999999 always rounds up to 1000000, which is right).
//
// Digits. y = q * ceil(2^48 / 10^6) has the first digit as its integer
// part; each time the 48-bit fraction is multiplied by 1000 the integer part
// is the next three digits. The excess of the constant over 2^48 / 10^6,
// times q, times 10^6 stays below 2^48, so every digit is exact.
// The writer's parts: private to each file that includes this header, and
// by their own name, numfmt::, out of the way of that file's names.
namespace {
namespace numfmt {

using u64 = std::uint64_t;
// unsigned __int128 is an extension of GCC and Clang (hence __extension__,
// which keeps -Wpedantic quiet); it holds the one 64x64->128-bit product.
// The other extensions used here are theirs too: __builtin_clzll and
// __builtin_ctzll, and in numfmt.cc __attribute__((noinline, cold)).
__extension__ typedef unsigned __int128 u128;

// The precision of "%.6e": seven significant digits, one before the point
// and six after, handled as one integer q in [kDigitsMin, kDigitsEnd).
constexpr int kDigits = 7;
constexpr u64 kDigitsMin = 1000000;          // 10^(kDigits - 1)
constexpr u64 kDigitsEnd = 10 * kDigitsMin;  // 10^kDigits
// They are written as the first digit, the point and two groups of three,
// kMantissaLen bytes in all; the exponent follows.
constexpr u64 kGroup = 1000;
static_assert(kDigits == 1 + 2 * 3, "one digit, the point, two groups of three");
constexpr int kMantissaLen = kDigits + 1;

// kPow10 and kTenUp, made by numfmt_tables_gen.cc.
#include "exchange/numfmt_tables.inc"

// P is exact for k in [0, kExactPowMax], where 5^k < 2^63.
constexpr int kExactPowMax = 27;
// The tie test for large values divides by 5^j for j up to kPow5Max: an
// odd significand, below 2^53, is no multiple of a higher power of 5.
constexpr int kPow5Max = 22;

// 5^j for j in [0, kPow5Max].
constexpr u64 kPow5[kPow5Max + 1] = {
    1ull, 5ull, 25ull, 125ull, 625ull, 3125ull, 15625ull, 78125ull, 390625ull,
    1953125ull, 9765625ull, 48828125ull, 244140625ull, 1220703125ull,
    6103515625ull, 30517578125ull, 152587890625ull, 762939453125ull,
    3814697265625ull, 19073486328125ull, 95367431640625ull,
    476837158203125ull, 2384185791015625ull};

// "000" ... "999", each padded to four bytes: the digits after the point in
// two groups, and the exponents of three digits.
struct Triples {
  char s[1000][4];
  constexpr Triples() : s() {
    for (int i = 0; i < 1000; ++i) {
      s[i][0] = static_cast<char>('0' + i / 100);
      s[i][1] = static_cast<char>('0' + i / 10 % 10);
      s[i][2] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr Triples kTriples;

// "e-99" ... "e+99", the exponents of two digits.
struct Exp2 {
  char s[199][4];
  constexpr Exp2() : s() {
    for (int e = -99; e <= 99; ++e) {
      const int a = e < 0 ? -e : e;
      s[e + 99][0] = 'e';
      s[e + 99][1] = e < 0 ? '-' : '+';
      s[e + 99][2] = static_cast<char>('0' + a / 10);
      s[e + 99][3] = static_cast<char>('0' + a % 10);
    }
  }
};
constexpr Exp2 kExp2;

// The binary point of X in the high word of the product.
constexpr int kFrac = 39;
constexpr u64 kBelow = (u64{1} << kFrac) - 1;
constexpr u64 kHalf = u64{1} << (kFrac - 1);

// The open window of the rounding (see the top of the file): 1 to round up,
// 0 to round down, -1 when only an exact conversion can tell. bits are the
// bits of v, k the power of ten taken, q the digits before rounding, g the
// part below them, lo the low word of the product.
inline int decide_open(u64 bits, std::int64_t k, u64 q, u64 g, u64 lo) {
  if (k >= 0 && k <= kExactPowMax) {
    if (g != kHalf) return 0;
    return lo != 0 || (q & 1) != 0;
  }
  if (k >= 0 || k < -kPow5Max) return -1;
  // Here |v| >= 10^7, so v is normal.
  u64 m = (bits & ((u64{1} << 52) - 1)) | (u64{1} << 52);
  int e = static_cast<int>((bits >> 52) & 0x7ff) - 1075;
  const int t = __builtin_ctzll(m);  // GCC and Clang
  m >>= t;
  e += t;
  if (e != -k - 1 || m % kPow5[-k] != 0) return -1;
  return (q & 1) != 0;
}


// The whole conversion. The fast instance hands a value in the open window
// to put_e6_open, which runs the same steps again with kOpen set and
// settles the window, so the common path makes no call that has to return.
template <bool kOpen>
inline char* put_core(char* p, double v) {
  u64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  const u64 abits = bits & ~(u64{1} << 63);
  char* const start = p;
  u64 m;           // |v| = m * 2^(L-52), m in [2^52, 2^53)
  std::int64_t lg;  // L = floor(log2 |v|)
  const u64 be = abits >> 52;
  if (be - 1 < 0x7fe) {  // normal
    *p = '-';
    p += bits >> 63;
    m = (bits & ((u64{1} << 52) - 1)) | (u64{1} << 52);
    lg = static_cast<std::int64_t>(be) - 1023;
  } else if (be == 0x7ff) {
    const bool neg = bits != abits;
    std::memcpy(p, abits != (u64{0x7ff} << 52) ? (neg ? "-NAN" : "+NAN")
                                               : (neg ? "-INF" : "+INF"),
                4);
    return p + 4;
  } else {
    *p = '-';
    p += bits >> 63;
    if (abits == 0) {
      std::memcpy(p, "0.000000e+00", 12);
      return p + 12;
    }
    const int z = __builtin_clzll(abits);  // GCC and Clang
    m = abits << (z - 11);
    lg = -1011 - z;
  }

  // Right shifts of negative numbers are floors with every compiler used
  // here.
  std::int64_t ex = (lg * 78913) >> 18;        // E0 = floor(L * log10 2)
  ex += abits >= kTenUp[ex + 1 - kTenMin];     // E
  const std::int64_t k = kDigits - 1 - ex;
  const std::int64_t b = (k * 1741647) >> 19;  // floor(k * log2 10)
  const u128 prod = static_cast<u128>(m << (lg + b - 12)) * kPow10[k - kPowMin];
  const u64 hi = static_cast<u64>(prod >> 64);
  // t's low bits are g + half + 1: 0 or 1 exactly in the open window, and
  // t - 2 carries into the digits exactly when g >= half + 1.
  const u64 t = hi + (kHalf + 1);
  u64 q;
  if ((t & kBelow) >= 2) {
    q = (t - 2) >> kFrac;
  } else if (!kOpen) {
    return put_e6_open(start, v);
  } else {
    q = hi >> kFrac;
    const int up = decide_open(bits, k, q, hi & kBelow, static_cast<u64>(prod));
    if (up < 0) {
      return std::to_chars(start, start + kNumMax, v,
                           std::chars_format::scientific, kDigits - 1)
          .ptr;
    }
    q += static_cast<u64>(up);
  }
  if (q == kDigitsEnd) {
    q = kDigitsMin;
    ++ex;
  }

  // The first digit, then two groups of three; the second group's fourth
  // byte lands where the 'e' goes next.
  constexpr int kFix = 48;
  constexpr u64 kFixMask = (u64{1} << kFix) - 1;
  u64 y = q * (((u64{1} << kFix) + kDigitsMin - 1) / kDigitsMin);
  p[0] = static_cast<char>('0' + (y >> kFix));
  p[1] = '.';
  y = (y & kFixMask) * kGroup;
  std::memcpy(p + 2, kTriples.s[y >> kFix], 4);
  y = (y & kFixMask) * kGroup;
  std::memcpy(p + 5, kTriples.s[y >> kFix], 4);
  p += kMantissaLen;
  if (static_cast<u64>(ex + 99) < 199) {
    std::memcpy(p, kExp2.s[ex + 99], 4);
    return p + 4;
  }
  p[0] = 'e';
  p[1] = ex < 0 ? '-' : '+';
  const u64 ae = static_cast<u64>(ex < 0 ? -ex : ex);
  std::memcpy(p + 2, kTriples.s[ae], 3);
  return p + 5;
}

}  // namespace numfmt

/// Writes v as C's "%.6e" does ("1.000000e+01", "-2.500000e-01",
/// "-0.000000e+00", "4.940656e-324", "1.797693e+308"), except that
/// infinities are written "+INF" and "-INF" and NaN "+NAN"/"-NAN" (sign from
/// signbit). Writes no NUL and nothing past the returned pointer. Returns the
/// pointer past the last byte. The caller supplies at least kNumMax bytes.
/// Private to each file that includes this header, as are its parts above.
inline char* put_e6(char* p, double v) { return numfmt::put_core<false>(p, v); }

}  // namespace

#endif  // PLEXAR_EXCHANGE_NUMFMT_H_
