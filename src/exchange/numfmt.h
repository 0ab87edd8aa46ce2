// Numbers written the way the output files show them: a double in C's
// "%.6e" form, exact for every double, without printf, locale or allocation.
#ifndef PLEXAR_EXCHANGE_NUMFMT_H_
#define PLEXAR_EXCHANGE_NUMFMT_H_

#include <cstddef>

/// Largest number of bytes put_e6 writes: sign, 8 mantissa chars, 'e', sign,
/// 3 exponent digits, which is 14 ("-1.797693e+308"). The constant keeps a
/// margin of two bytes over that.
constexpr std::size_t kNumMax = 16;

/// Writes v as C's "%.6e" does ("1.000000e+01", "-2.500000e-01",
/// "-0.000000e+00", "4.940656e-324", "1.797693e+308"), except that
/// infinities are written "+INF" and "-INF" and NaN "+NAN"/"-NAN" (sign from
/// signbit). Writes no NUL and nothing past the returned pointer. Returns the
/// pointer past the last byte. The caller supplies at least kNumMax bytes.
char* put_e6(char* p, double v);

#endif  // PLEXAR_EXCHANGE_NUMFMT_H_
