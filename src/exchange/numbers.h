// Numbers as the exchange file and the command line write them: one syntax,
// scanned into a NumScan before any arithmetic, then converted with correct
// rounding, by Clinger's fast path where it applies and from the digits as
// text otherwise. The reader and the string forms below differ only in
// where the bytes come from.
//
// Syntax: [sign] (digits [. [digits]] | . digits) [(e|E) [sign] [digits]],
// or, directly after an explicit sign, the capital words INF and NAN (where
// words are allowed: not on the command line). The exponent letter and its
// sign are used up even when no digit follows. There is no hexadecimal form.
//
// A scan stops at the first byte that does not fit and says how many bytes
// it took. A byte that no number takes (the NUL behind the reader's data or
// behind a string) must follow the bytes given, so that the scan needs no
// count; a scan stopped by that byte goes on where it stood when it is given
// the bytes that follow, so a number may be longer than any buffer.
#ifndef PLEXAR_EXCHANGE_NUMBERS_H_
#define PLEXAR_EXCHANGE_NUMBERS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

/// Significant digits that a uint64 always holds; a longer mantissa is kept
/// as text.
constexpr int kFastDigits = 19;
/// 768 significant digits decide the rounding of any double; one more
/// sticky digit stands for all the non-zero digits cut after them.
constexpr int kDigitsMax = 800;
/// The written exponent stops growing at 10^17, far beyond any value's range
/// and any count of digits a file can hold, so that it cannot overflow.
constexpr long long kExpLimit = 100000000000000000;

/// Where a scan stands: what it has taken so far. From np_int on, what was
/// taken is a number.
enum NumPart : unsigned char {
  np_start,       // nothing
  np_sign,        // a sign
  np_point,       // [sign] point, with no digit before it
  np_word,        // sign and letters of INF or NAN
  np_int,         // [sign] digits
  np_frac,        // ... digits after the point, or a point after digits
  np_exp,         // ... the exponent letter
  np_exp_digits,  // ... the exponent's sign or digits
};

/// The digits of a long mantissa: all of them as text, once there are more
/// than kFastDigits, and what they do to the value. It is the scan's
/// caller's, so that the scan itself stays small.
struct NumText {
  int ndig;        // digits in dig
  bool sticky;     // a non-zero digit was dropped after kDigitsMax
  long long dexp;  // the point's move for the digits beyond kFastDigits
  char dig[kDigitsMax];
};

/// A number as scanned, before any arithmetic: its value is the integer of
/// its significant digits times 10^dexp (the text's digits, and its dexp
/// added, when there are more than kFastDigits). It is small, so that the
/// compiler may keep it in registers while a scan runs and while the fast
/// path converts it.
struct NumScan {
  NumPart part;
  bool words;      // INF and NAN may follow a sign
  bool neg;        // the sign was a minus
  bool exp_neg;    // the exponent's sign was a minus
  bool nan;        // the word begun is NAN, not INF
  bool more;       // there are more than kFastDigits: text holds them all
  int letters;     // letters of the word taken
  int nsig;        // significant digits taken (leading zeros are not), up
                   // to kFastDigits
  uint64_t mant;   // their integer
  long long dexp;  // the power of ten: the place of the point, from the end
                   // of those digits, plus the written exponent so far
  long long expv;  // the written exponent's magnitude so far, up to kExpLimit
  NumText* text;
};

inline NumScan num_start(bool words, NumText* text) {
  NumScan ns;
  ns.part = np_start;
  ns.words = words;
  ns.neg = ns.exp_neg = ns.nan = ns.more = false;
  ns.letters = 0;
  ns.nsig = 0;
  ns.mant = 0;
  ns.dexp = ns.expv = 0;
  ns.text = text;
  return ns;
}

inline bool num_is_digit(unsigned c) { return c - '0' < 10u; }

/// The digits of a run after the first kFastDigits significant ones, into
/// text: the first time, the mantissa m is written out and they follow it.
/// Returns the end of the run.
const unsigned char* num_more_digits(NumText* text, bool first, uint64_t m,
                                     const unsigned char* p, bool fraction);

/// Takes at most room digits from p into *m; returns the end of them. While
/// four more fit, the room is counted once for the four.
inline const unsigned char* num_take(const unsigned char* p, std::size_t room, uint64_t* m) {
  uint64_t v = *m;
  for (; room >= 4; room -= 4, p += 4) {
    for (int i = 0; i < 4; i++) {
      const unsigned d = p[i] - 0u - '0';
      if (d >= 10) {
        *m = v;
        return p + i;
      }
      v = v * 10 + d;
    }
  }
  for (; room > 0 && num_is_digit(*p); room--, p++) v = v * 10 + (*p - 0u - '0');
  *m = v;
  return p;
}

/// Takes a run of mantissa digits; in a fraction every digit taken moves the
/// point one place, leading zeros too.
inline const unsigned char* num_digits(NumScan* ns, const unsigned char* p, bool fraction) {
  const unsigned char* const run = p;
  if (ns->nsig == 0)
    while (*p == '0') p++;
  const unsigned char* const s = p;
  uint64_t m = ns->mant;
  p = num_take(p, static_cast<std::size_t>(kFastDigits - ns->nsig), &m);
  ns->mant = m;
  ns->nsig += static_cast<int>(p - s);
  if (fraction) ns->dexp -= p - run;
  if (num_is_digit(*p)) {
    p = num_more_digits(ns->text, !ns->more, m, p, fraction);
    ns->more = true;
  }
  return p;
}

inline std::size_t num_stop(NumScan* ns, NumPart part, const unsigned char* p,
                            const unsigned char* from) {
  ns->part = part;
  return static_cast<std::size_t>(p - from);
}

/// Scans on from p, where the scan stood, and returns the bytes it took;
/// the byte at p plus that count does not fit. Every step of the syntax has
/// its label, and a scan given more bytes goes on at the step it stopped in.
/// It is always inlined: the scan then lives in registers, and the steps a
/// caller cannot reach (a fresh scan starts at the sign) drop out.
__attribute__((always_inline)) inline std::size_t num_scan(NumScan* ns,
                                                           const unsigned char* const from) {
  const unsigned char* p = from;
  switch (ns->part) {
    case np_start: break;
    case np_sign: goto sign;
    case np_int: goto int_digits;
    case np_point: goto point;
    case np_frac: goto frac_digits;
    case np_exp: goto exp;
    case np_exp_digits: goto exp_digits;
    case np_word: goto word;
  }
  // [sign]
  if (*p == '+' || *p == '-')
    ns->neg = *p++ == '-';
  else if (num_is_digit(*p))
    goto int_digits;
  else if (*p != '.')
    return num_stop(ns, np_start, p, from);
sign:  // digits, a point, or (after a sign) INF or NAN
  if (num_is_digit(*p)) goto int_digits;
  if (*p == '.') {
    p++;
    goto point;
  }
  if (ns->words && (*p == 'I' || *p == 'N')) {
    ns->nan = *p++ == 'N';
    ns->letters = 1;
    goto word;
  }
  return num_stop(ns, np_sign, p, from);
int_digits:  // digits [. [digits]]
  p = num_digits(ns, p, false);
  if (*p == '.') {
    p++;
    goto frac_digits;
  }
  if ((*p | 0x20) == 'e') {  // e or E
    p++;
    goto exp;
  }
  return num_stop(ns, np_int, p, from);
point:  // a point with no digit before it needs one after it
  if (!num_is_digit(*p)) return num_stop(ns, np_point, p, from);
frac_digits:
  p = num_digits(ns, p, true);
  if ((*p | 0x20) == 'e') {  // e or E
    p++;
    goto exp;
  }
  return num_stop(ns, np_frac, p, from);
exp:  // [sign] [digits]: the letter and its sign are taken even when no digit follows
  if (*p == '+' || *p == '-')
    ns->exp_neg = *p++ == '-';
  else if (!num_is_digit(*p))
    return num_stop(ns, np_exp, p, from);
exp_digits:
  {
    long long x = ns->expv;
    const long long before = x;
    for (; num_is_digit(*p); p++)
      if (x < kExpLimit) x = x * 10 + (*p - '0');
    ns->expv = x;
    ns->dexp += ns->exp_neg ? before - x : x - before;
  }
  return num_stop(ns, np_exp_digits, p, from);
word:  // the rest of INF or NAN; a word cut short is no number
  for (const char* w = ns->nan ? "NAN" : "INF"; ns->letters < 3 && *p == w[ns->letters]; p++)
    ns->letters++;
  return num_stop(ns, np_word, p, from);
}

/// Whether what was taken is a number: a digit before or after the point,
/// or a whole word.
inline bool num_complete(const NumScan& ns) {
  return ns.part >= np_int || (ns.part == np_word && ns.letters == 3);
}

// Clinger's fast path: when the mantissa is below 2^53 and the power of ten
// at most 10^22, both are exact doubles, and their correctly rounded
// product or quotient is the correctly rounded value.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// The value of a number of digits by the fast path; false when it does not
/// apply (no number of digits, a long mantissa, a large power of ten). A
/// mantissa of more than kFastDigits digits needs no test of its own: its
/// first kFastDigits make at least 10^18 > 2^53.
inline bool num_fast_double(const NumScan& ns, double* v) {
  if (ns.part < np_int || ns.mant >= uint64_t{1} << 53 || ns.dexp < -22 || ns.dexp > 22)
    return false;
  const double d = static_cast<double>(ns.mant);
  const double r = ns.dexp < 0 ? d / kPow10[-ns.dexp] : d * kPow10[ns.dexp];
  *v = ns.neg ? -r : r;
  return true;
}

// The correctly rounded double, rounded again to a float, is the correctly
// rounded float unless it lies exactly halfway between two floats: a point
// halfway is a double itself, so no such point lies between the number and
// a double nearer to it. Such a double lies between 10^-22 and
// 2^53 * 10^22 < 2^127, well inside the normal floats, or is 0.
inline bool num_fast_float(const NumScan& ns, float* v) {
  double d;
  if (!num_fast_double(ns, &d)) return false;
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  if ((b & 0x1FFFFFFFu) == 0x10000000u) return false;
  *v = static_cast<float>(d);
  return true;
}

/// The value of any complete scan, correctly rounded to a double or a float,
/// from the digits as text; a magnitude beyond the range is infinite, and
/// no floating-point flag is left raised.
double num_exact_double(const NumScan& ns);
float num_exact_float(const NumScan& ns);

/// The value of what was scanned, when it is a number: by the fast path
/// where it applies, else exactly. False, and *v untouched, when it is not
/// a number.
inline bool num_double(const NumScan& ns, double* v) {
  if (num_fast_double(ns, v)) return true;
  if (!num_complete(ns)) return false;
  *v = num_exact_double(ns);
  return true;
}

inline bool num_float(const NumScan& ns, float* v) {
  if (num_fast_float(ns, v)) return true;
  if (!num_complete(ns)) return false;
  *v = num_exact_float(ns);
  return true;
}

/// The number at the start of the NUL-terminated s, in double precision,
/// with or without the words INF and NAN. Returns the bytes it took, 0 when
/// s does not begin with a number (*v then keeps its value).
std::size_t scan_number(const char* s, bool words, double* v);

/// The leading number of a token, in double precision, by the syntax of the
/// exchange file: 0.0 when the token does not begin with one (-0.0 after a
/// leading minus). A magnitude written in digits that is too large for a
/// double is infinite and raises the floating-point overflow flag.
double token_number(const char* s);

#endif  // PLEXAR_EXCHANGE_NUMBERS_H_
