// Reading the exchange file: bytes, tokens, numbers and lines.

#include <emmintrin.h>  // SSE2, which every x86-64 processor has

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>

#include "exchange/exchange.h"
#include "exchange/files.h"
#include "exchange/fpfaults.h"

namespace {

// White space is exactly the six bytes tab, LF, VT, FF, CR and space;
// bytes 0x80 to 0xFF are ordinary.
struct SpaceTable {
  bool space[256];
  constexpr SpaceTable() : space() {
    for (int c = 0x09; c <= 0x0D; c++) space[c] = true;
    space[' '] = true;
  }
};
constexpr SpaceTable kSpaces;

inline bool is_space(int c) { return kSpaces.space[c]; }

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The first byte a or b in p[0..n), or nullptr; sixteen bytes a step. This
// is memchr, written out because the Windows build takes memchr from
// msvcrt.dll, which may go a byte at a time.
inline unsigned char* find_either(unsigned char* p, std::size_t n, unsigned char a,
                                unsigned char b) {
  const __m128i va = _mm_set1_epi8(static_cast<char>(a));
  const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
  unsigned char* end = p + n;
  for (; end - p >= 16; p += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb));
    unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (m != 0) return p + __builtin_ctz(m);  // GCC and Clang
  }
  for (; p < end; p++)
    if (*p == a || *p == b) return p;
  return nullptr;
}

// Keeps the buffer's valid bytes free of CR, cut at Ctrl-Z: returns the new
// length of p[0..n). The runs between CR bytes are moved down, a run at a
// time.
std::size_t clean(unsigned char* p, std::size_t n, bool* ctrlz) {
  unsigned char* end = p + n;
  unsigned char* out = find_either(p, n, 0x0D, 0x1A);
  if (out == nullptr) return n;
  for (unsigned char* in = out; in != end;) {
    if (*in == 0x1A) {
      *ctrlz = true;
      break;
    }
    in++;  // past the CR
    unsigned char* stop = find_either(in, static_cast<std::size_t>(end - in), 0x0D, 0x1A);
    if (stop == nullptr) stop = end;
    std::size_t run = static_cast<std::size_t>(stop - in);
    std::memmove(out, in, run);
    out += run;
    in = stop;
  }
  return static_cast<std::size_t>(out - p);
}

}  // namespace

void rd_init(Reader* r, int fd) {
  r->fd = fd;
  r->pos = r->len = 0;
  r->end = false;
  r->failed = false;
  r->buf[0] = '\0';
}

bool rd_more(Reader* r) {
  std::size_t keep = r->len - r->pos;
  if (r->end || keep == kReadBuf) return false;
  std::memmove(r->buf, r->buf + r->pos, keep);
  r->pos = 0;
  r->len = keep;
  r->buf[keep] = '\0';
  while (r->len == keep) {  // a read of CR bytes only brings nothing
    long n = sys_read(r->fd, r->buf + keep, kReadBuf - keep);
    if (n <= 0) {
      r->failed = n < 0;
      r->end = true;
      return false;
    }
    bool ctrlz = false;
    r->len = keep + clean(r->buf + keep, static_cast<std::size_t>(n), &ctrlz);
    r->buf[r->len] = '\0';
    if (ctrlz) {
      r->end = true;
      return r->len > keep;
    }
  }
  return true;
}

namespace {

// Reads until at least want bytes are unread, or the data ends.
void rd_fill(Reader* r, std::size_t want) {
  while (r->len - r->pos < want && rd_more(r)) {
  }
}

// Skips white space; false when the data ends first. The NUL behind the
// data stops the scan.
inline bool skip_space(Reader* r) {
  for (;;) {
    const unsigned char* p = r->buf + r->pos;
    while (is_space(*p)) p++;
    r->pos = static_cast<std::size_t>(p - r->buf);
    if (r->pos < r->len) return true;
    if (!rd_more(r)) return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Numbers. The text is scanned byte by byte with one byte of look-ahead, the
// way the host's own reader consumes it, into a normalised digit string; only
// then is it converted, with correct rounding, by std::from_chars.
//
// Syntax: [sign] (digits [. [digits]] | . digits) [(e|E) [sign] [digits]],
// or, directly after an explicit sign, the capital words INF and NAN.
// The exponent letter and its sign are used up even when no digit follows.

namespace {

// 768 significant digits decide the rounding of any double; one more sticky
// digit stands for all the non-zero digits cut after them.
constexpr int kDigitsMax = 800;
constexpr long long kExpClamp = 1000000;

enum ScanState {
  s_start, s_sign, s_int, s_point, s_frac, s_exp, s_exp_sign, s_exp_digits,
  s_word, s_done,
};

struct NumScan {
  ScanState state;
  bool neg;
  bool any_digit;      // a mantissa digit was seen
  bool sticky;         // a non-zero digit was dropped after kDigitsMax
  bool exp_neg;
  bool allow_infnan;
  bool is_nan;
  int word_pos;        // letters of INF or NAN matched
  const char* word;
  int ndig;            // significant digits kept in dig
  long long dexp;      // value = dig * 10^(dexp + exponent)
  long long expv;
  char dig[kDigitsMax + 1];
};

void ns_init(NumScan* ns, bool allow_infnan) {
  ns->state = s_start;
  ns->neg = ns->any_digit = ns->sticky = ns->exp_neg = ns->is_nan = false;
  ns->allow_infnan = allow_infnan;
  ns->word_pos = 0;
  ns->word = nullptr;
  ns->ndig = 0;
  ns->dexp = ns->expv = 0;
}

void ns_digit(NumScan* ns, int c, bool in_fraction) {
  ns->any_digit = true;
  if (ns->ndig == 0 && c == '0') {  // leading zero: no significance
    if (in_fraction) ns->dexp--;
    return;
  }
  if (ns->ndig < kDigitsMax) {
    ns->dig[ns->ndig++] = static_cast<char>(c);
    if (in_fraction) ns->dexp--;
  } else {
    if (c != '0') ns->sticky = true;
    if (!in_fraction) ns->dexp++;
  }
}

// Offers the next byte (or -1 at the end); true when it belongs to the number
// and is taken.
bool ns_feed(NumScan* ns, int c) {
  switch (ns->state) {
    case s_start:
      if (c == '+' || c == '-') {
        ns->neg = c == '-';
        ns->state = s_sign;
        return true;
      }
      [[fallthrough]];
    case s_sign:
      if (is_digit(c)) {
        ns_digit(ns, c, false);
        ns->state = s_int;
        return true;
      }
      if (c == '.') {
        ns->state = s_point;
        return true;
      }
      if (ns->state == s_sign && ns->allow_infnan && (c == 'I' || c == 'N')) {
        ns->word = c == 'I' ? "INF" : "NAN";
        ns->is_nan = c == 'N';
        ns->word_pos = 1;
        ns->state = s_word;
        return true;
      }
      break;
    case s_int:
      if (is_digit(c)) {
        ns_digit(ns, c, false);
        return true;
      }
      if (c == '.') {
        ns->state = s_frac;
        return true;
      }
      if (c == 'e' || c == 'E') {
        ns->state = s_exp;
        return true;
      }
      break;
    case s_point:  // a point with no digit before it needs one after it
      if (is_digit(c)) {
        ns_digit(ns, c, true);
        ns->state = s_frac;
        return true;
      }
      break;
    case s_frac:
      if (is_digit(c)) {
        ns_digit(ns, c, true);
        return true;
      }
      if (c == 'e' || c == 'E') {
        ns->state = s_exp;
        return true;
      }
      break;
    case s_exp:
      if (c == '+' || c == '-') {
        ns->exp_neg = c == '-';
        ns->state = s_exp_sign;
        return true;
      }
      [[fallthrough]];
    case s_exp_sign:
    case s_exp_digits:
      if (is_digit(c)) {
        if (ns->expv < kExpClamp) ns->expv = ns->expv * 10 + (c - '0');
        ns->state = s_exp_digits;
        return true;
      }
      break;
    case s_word:
      if (c == ns->word[ns->word_pos]) {
        if (++ns->word_pos == 3) ns->state = s_done;
        return true;
      }
      break;
    case s_done:
      break;
  }
  return false;
}

bool ns_complete(const NumScan* ns) {
  if (ns->state == s_word) return false;  // a word cut short
  if (ns->state == s_done) return true;
  return ns->any_digit;
}

// The value of a complete scan.
double ns_value(const NumScan* ns, bool is_float) {
  double sign = ns->neg ? -1.0 : 1.0;
  if (ns->state == s_done) {
    return std::copysign(ns->is_nan ? std::numeric_limits<double>::quiet_NaN()
                                    : std::numeric_limits<double>::infinity(),
                         sign);
  }
  if (ns->ndig == 0) return std::copysign(0.0, sign);

  long long e = ns->dexp + (ns->exp_neg ? -ns->expv : ns->expv);
  if (e > kExpClamp) e = kExpClamp;
  if (e < -kExpClamp) e = -kExpClamp;
  char text[kDigitsMax + 32];
  char* p = text;
  if (ns->neg) *p++ = '-';
  std::memcpy(p, ns->dig, static_cast<std::size_t>(ns->ndig));
  p += ns->ndig;
  if (ns->sticky) {
    *p++ = '1';
    e--;
  }
  *p++ = 'e';
  std::to_chars_result tr = std::to_chars(p, text + sizeof text, e);
  p = tr.ptr;

  // The conversion may raise flags of its own on the way; a number read
  // never faults, so the caller's flags are kept as they were.
  int before = fp_faults();
  double v;
  std::errc ec;
  if (is_float) {
    float f = 0.0f;
    ec = std::from_chars(text, p, f).ec;
    v = static_cast<double>(f);
  } else {
    v = 0.0;
    ec = std::from_chars(text, p, v).ec;
  }
  if (ec == std::errc::result_out_of_range) {
    // Out of range only at the extremes: a magnitude of at least 0.1 can
    // only have overflowed, a smaller one only underflowed.
    bool big = ns->ndig + e > 0;
    v = std::copysign(big ? std::numeric_limits<double>::infinity() : 0.0, sign);
  }
  int added = fp_faults() & ~before;
  if (added != 0) fp_clear_only(added);
  return v;
}

// The common short number, [sign] digits [. digits] [(e|E) [sign] digits]
// with at most 19 digits and at most 4 exponent digits, converted without
// building text: the decimal mantissa d and the power of ten e. When d and
// 10^|e| are both exact doubles, their product or quotient is the correctly
// rounded double (Clinger's fast path), and it gives the float too but for
// the case plain_float names; everything else takes the general path. The
// scan stops at the first byte that does not fit, which the NUL behind the
// reader's data or a token's provides.
constexpr int kFastDigits = 19;

struct Plain {
  bool neg;
  uint64_t d;
  int e;
};

// Returns the bytes used, or 0 when the general path must decide. The digit
// loops count afterwards: a run too long for d is let wrap and then refused.
// c keeps the first byte behind a run, less '0'.
inline std::size_t scan_plain(const unsigned char* p, Plain* pl) {
  const unsigned char* q = p;
  pl->neg = *q == '-';
  if (pl->neg || *q == '+') q++;
  uint64_t d = 0;
  unsigned c;
  const unsigned char* digits = q;
  while ((c = *q - 0u - '0') < 10) {
    d = d * 10 + c;
    q++;
  }
  std::ptrdiff_t nd = q - digits, nf = 0;
  if (c == '.' - 0u - '0') {
    const unsigned char* f = ++q;
    while ((c = *q - 0u - '0') < 10) {
      d = d * 10 + c;
      q++;
    }
    nf = q - f;
  }
  if (nd + nf == 0 || nd + nf > kFastDigits) return 0;
  int e = -static_cast<int>(nf);
  if ((c | 0x20) == 'e' - 0u - '0') {  // 'e' or 'E'
    const unsigned char* x = q + 1;
    bool neg = *x == '-';
    if (neg || *x == '+') x++;
    const unsigned char* first = x;
    unsigned v = 0;
    while ((c = *x - 0u - '0') < 10) {
      v = v * 10 + c;
      x++;
    }
    // No digit: the letter is used up all the same, which the general path
    // does.
    if (x == first || x - first > 4) return 0;
    e += neg ? -static_cast<int>(v) : static_cast<int>(v);
    q = x;
  }
  pl->d = d;
  pl->e = e;
  return static_cast<std::size_t>(q - p);
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// d < 2^53 and 10^k for k <= 22 are exact doubles.
inline bool plain_double(const Plain& pl, double* v) {
  if (pl.d >= (uint64_t{1} << 53) || pl.e < -22 || pl.e > 22) return false;
  double d = static_cast<double>(pl.d);
  double r = pl.e < 0 ? d / kPow10[-pl.e] : d * kPow10[pl.e];
  *v = pl.neg ? -r : r;
  return true;
}

// The correctly rounded double, rounded again to a float, is the correctly
// rounded float unless it lies exactly halfway between two floats: a point
// halfway is a double itself, so no such point lies between the number and
// a double nearer to it. Such a double lies between 10^-22 and
// 2^53 * 10^22 < 2^127, well inside the normal floats, or is 0.
inline bool plain_float(const Plain& pl, float* v) {
  double d;
  if (!plain_double(pl, &d)) return false;
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  if ((b & 0x1FFFFFFFu) == 0x10000000u) return false;
  *v = static_cast<float>(d);
  return true;
}

// The bytes a number on the fast path can take, and the byte after them.
constexpr std::size_t kPlainMax = 1 + kFastDigits + 1 + 1 + 1 + 4 + 1;

// The general path: byte by byte, then the digit string converted.
__attribute__((noinline)) bool number_by_digits(Reader* r, float* v) {
  NumScan ns;
  ns_init(&ns, true);
  int c = r->buf[r->pos];
  while (ns_feed(&ns, c)) {
    r->pos++;
    c = rd_peek(r);
  }
  if (!ns_complete(&ns)) return false;
  *v = static_cast<float>(ns_value(&ns, true));  // exact: already a float
  return true;
}

}  // namespace

bool next_token(Reader* r, Token* t) {
  if (!skip_space(r)) return false;
  // The whole token, cut or not, is then in the buffer.
  if (r->len - r->pos <= kTokenMax) rd_fill(r, kTokenMax + 1);
  const unsigned char* p = r->buf + r->pos;
  const std::size_t avail = r->len - r->pos;
  Plain pl;
  std::size_t n = scan_plain(p, &pl);
  t->is_number = n != 0 && (n == avail || is_space(p[n])) && plain_double(pl, &t->number);
  if (!t->is_number) {
    const std::size_t lim = avail < kTokenMax ? avail : kTokenMax;
    for (n = 0; n < lim && !is_space(p[n]);) n++;
  }
  // The buffer has kShortCopy bytes behind its data.
  if (n <= kShortCopy)
    std::memcpy(t->s, p, kShortCopy);
  else
    std::memcpy(t->s, p, n);
  t->s[n] = '\0';
  t->len = n;
  r->pos += n;
  return true;
}

bool next_number(Reader* r, float* v) {
  if (!skip_space(r)) return false;
  if (r->len - r->pos < kPlainMax) rd_fill(r, kPlainMax);
  Plain pl;
  std::size_t n = scan_plain(r->buf + r->pos, &pl);
  if (n != 0 && plain_float(pl, v)) {
    r->pos += n;
    return true;
  }
  return number_by_digits(r, v);
}

int next_numbers(Reader* r, float* const* v, int n) {
  // Where the rest of a number is surely in the buffer, it is read without
  // a call and without refilling.
  const unsigned char* p = r->buf + r->pos;
  int i = 0;
  for (; i < n; i++) {
    while (is_space(*p)) p++;
    Plain pl;
    std::size_t k;
    if (r->len - static_cast<std::size_t>(p - r->buf) >= kPlainMax &&
        (k = scan_plain(p, &pl)) != 0 && plain_float(pl, v[i])) {
      p += k;
      continue;
    }
    r->pos = static_cast<std::size_t>(p - r->buf);
    if (!next_number(r, v[i])) return i;
    p = r->buf + r->pos;
  }
  r->pos = static_cast<std::size_t>(p - r->buf);
  return i;
}

std::size_t scan_number(const char* s, std::size_t n, bool allow_infnan,
                        double* v) {
  NumScan ns;
  ns_init(&ns, allow_infnan);
  std::size_t i = 0;
  while (ns_feed(&ns, i < n ? static_cast<unsigned char>(s[i]) : -1)) i++;
  if (!ns_complete(&ns)) return 0;
  *v = ns_value(&ns, false);
  return i;
}

double token_number(const char* s) {
  double v;
  // A token is NUL-terminated, which ends the fast path's scan.
  Plain pl;
  if (scan_plain(reinterpret_cast<const unsigned char*>(s), &pl) != 0 && plain_double(pl, &v))
    return v;
  if (scan_number(s, std::strlen(s), true, &v) == 0)
    return s[0] == '-' ? -0.0 : 0.0;
  if (std::isinf(v)) {
    // Only a number written out in digits can be too large; the words
    // +INF and -INF stand for infinity itself.
    const char* t = s[0] == '+' || s[0] == '-' ? s + 1 : s;
    if (t[0] != 'I') fp_raise(kFpOverflow);
  }
  return v;
}

// ---------------------------------------------------------------------------
// Lines.

void line_init(Line* l) {
  l->p = l->small;
  l->len = 0;
  l->cap = sizeof l->small;
}

void line_free(Line* l) {
  if (l->p != l->small) std::free(l->p);
  line_init(l);
}

namespace {

bool line_append(Line* l, const unsigned char* s, std::size_t n) {
  if (l->len + n > l->cap) {
    std::size_t cap = l->cap;
    while (cap < l->len + n) cap *= 2;
    char* p;
    if (l->p == l->small) {
      p = static_cast<char*>(std::malloc(cap));
      if (p != nullptr) std::memcpy(p, l->small, l->len);
    } else {
      p = static_cast<char*>(std::realloc(l->p, cap));
    }
    if (p == nullptr) return false;
    l->p = p;
    l->cap = cap;
  }
  std::memcpy(l->p + l->len, s, n);
  l->len += n;
  return true;
}

}  // namespace

bool rest_of_line(Reader* r, Line* l) {
  l->len = 0;
  while (rd_peek(r) >= 0) {
    unsigned char* s = r->buf + r->pos;
    std::size_t avail = r->len - r->pos;
    const unsigned char* lf = find_either(s, avail, '\n', '\n');
    std::size_t n = lf != nullptr ? static_cast<std::size_t>(lf - s) + 1 : avail;
    if (!line_append(l, s, n)) return false;
    r->pos += n;
    if (lf != nullptr) return true;
  }
  static const unsigned char lf = '\n';
  return line_append(l, &lf, 1);
}

bool at_separator(Reader* r) {
  // The line is "#" only when a line feed follows; look at the byte after
  // the '#' without taking either.
  while (r->len - r->pos < 2 && rd_more(r)) {
  }
  if (r->len - r->pos >= 2 && r->buf[r->pos] == '#' && r->buf[r->pos + 1] == '\n') {
    r->pos += 2;
    return true;
  }
  return false;
}
