// Numbers: the long mantissas, the exact conversion, and the string forms.

#include "exchange/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "exchange/fpfaults.h"

const unsigned char* num_more_digits(NumText* text, bool first, uint64_t m,
                                     const unsigned char* p, bool fraction) {
  if (first) {
    // The first significant digit is not a zero, so m has exactly
    // kFastDigits digits.
    std::to_chars(text->dig, text->dig + kFastDigits, m);
    text->ndig = kFastDigits;
    text->sticky = false;
    text->dexp = 0;
  }
  for (; num_is_digit(*p); p++) {
    if (text->ndig < kDigitsMax) {
      text->dig[text->ndig++] = static_cast<char>(*p);
      if (fraction) text->dexp--;
    } else {
      if (*p != '0') text->sticky = true;
      if (!fraction) text->dexp++;
    }
  }
  return p;
}

namespace {

// The power of ten is clamped far beyond the range of a double for any
// count of digits the text can hold.
constexpr long long kExpClamp = 1000000;

// The power of ten that the integer of all the significant digits is
// scaled by.
long long all_digits_exponent(const NumScan& ns) {
  return ns.more ? ns.dexp + ns.text->dexp : ns.dexp;
}

// The decimal text of a complete scan of digits, as from_chars reads it:
// [-] digits [1] e exponent, the 1 standing for the sticky digits. Returns
// its end.
char* num_text(const NumScan& ns, char* text, std::size_t size) {
  char* p = text;
  char* const end = text + size;
  if (ns.neg) *p++ = '-';
  long long e = all_digits_exponent(ns);
  if (!ns.more) {
    p = std::to_chars(p, end, ns.mant).ptr;
  } else {
    const NumText* t = ns.text;
    std::memcpy(p, t->dig, static_cast<std::size_t>(t->ndig));
    p += t->ndig;
    if (t->sticky) {
      *p++ = '1';
      e--;
    }
  }
  if (e > kExpClamp) e = kExpClamp;
  if (e < -kExpClamp) e = -kExpClamp;
  *p++ = 'e';
  return std::to_chars(p, end, e).ptr;
}

template <typename T>
T num_exact(const NumScan& ns) {
  const T sign = ns.neg ? T(-1) : T(1);
  if (ns.part == np_word) {
    return std::copysign(ns.nan ? std::numeric_limits<T>::quiet_NaN()
                                : std::numeric_limits<T>::infinity(),
                         sign);
  }
  if (ns.nsig == 0) return std::copysign(T(0), sign);

  char text[kDigitsMax + 32];
  const char* end = num_text(ns, text, sizeof text);
  // The conversion may raise flags of its own on the way; a number read
  // never faults, so the caller's flags are kept as they were.
  const int before = fp_faults();
  T v = T(0);
  if (std::from_chars(text, end, v).ec == std::errc::result_out_of_range) {
    // Out of range only at the extremes: a magnitude of at least 1 can
    // only have overflowed, a smaller one only underflowed.
    const int digits = ns.more ? ns.text->ndig : ns.nsig;
    const bool big = digits + all_digits_exponent(ns) > 0;
    v = std::copysign(big ? std::numeric_limits<T>::infinity() : T(0), sign);
  }
  const int added = fp_faults() & ~before;
  if (added != 0) fp_clear_only(added);
  return v;
}

}  // namespace

double num_exact_double(const NumScan& ns) { return num_exact<double>(ns); }
float num_exact_float(const NumScan& ns) { return num_exact<float>(ns); }

std::size_t scan_number(const char* s, bool words, double* v) {
  NumText text;
  NumScan ns = num_start(words, &text);
  const std::size_t n = num_scan(&ns, reinterpret_cast<const unsigned char*>(s));
  return num_double(ns, v) ? n : 0;
}

double token_number(const char* s) {
  NumText text;
  NumScan ns = num_start(true, &text);
  num_scan(&ns, reinterpret_cast<const unsigned char*>(s));
  double v;
  if (!num_double(ns, &v)) return s[0] == '-' ? -0.0 : 0.0;
  // Only a number written out in digits can be too large; the words +INF
  // and -INF stand for infinity itself.
  if (std::isinf(v) && ns.part != np_word) fp_raise(kFpOverflow);
  return v;
}
