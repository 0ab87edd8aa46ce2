// Reading the exchange file: bytes, tokens, numbers and lines.

#include "exchange/reader.h"

#include <emmintrin.h>  // SSE2, which every x86-64 processor has

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "exchange/numbers.h"
#include "files/files.h"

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

}  // namespace

// The runs between CR bytes are moved down, a run at a time.
std::size_t rd_clean(unsigned char* p, std::size_t n, bool* ctrlz) {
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

void rd_init(Reader* r, int fd) {
  r->buf = r->own;
  r->fd = fd;
  r->pos = r->len = 0;
  r->end = false;
  r->failed = false;
  r->source = nullptr;
  r->source_arg = nullptr;
  r->buf[0] = '\0';
}

void rd_init_source(Reader* r, unsigned char* buf, std::size_t n, ReaderSource source,
                    void* arg) {
  rd_init(r, -1);
  r->buf = buf;
  r->len = n;
  r->buf[n] = '\0';
  r->source = source;
  r->source_arg = arg;
}

bool rd_more(Reader* r) {
  std::size_t keep = r->len - r->pos;
  if (r->end || keep > kReadKeep) return false;
  if (r->source != nullptr) return r->source(r, r->source_arg);
  std::memmove(r->buf, r->buf + r->pos, keep);
  r->pos = 0;
  r->len = keep;
  r->buf[keep] = '\0';
  while (r->len == keep) {  // a read of CR bytes only brings nothing
    long n = sys_read(r->fd, r->buf + keep, kReadBuf);
    if (n <= 0) {
      r->failed = n < 0;
      r->end = true;
      return false;
    }
    bool ctrlz = false;
    r->len = keep + rd_clean(r->buf + keep, static_cast<std::size_t>(n), &ctrlz);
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

bool rd_skip_space(Reader* r) { return skip_space(r); }

// ---------------------------------------------------------------------------
// Tokens and numbers. A number is scanned in place; numbers.h has the syntax
// and the conversion. A number that ends inside the buffer and that the fast
// path converts is read in one go. Every other is read again from its start
// by next_number, whose scan goes on into the next buffer as long as the
// number runs to the end of this one's data (the NUL there stops it), and
// which converts exactly where the fast path cannot.

bool next_token(Reader* r, Token* t) {
  if (!skip_space(r)) return false;
  // The whole token, cut or not, is then in the buffer.
  if (r->len - r->pos <= kTokenMax) rd_fill(r, kTokenMax + 1);
  unsigned char* p = r->buf + r->pos;
  const std::size_t avail = r->len - r->pos;
  const std::size_t lim = avail < kTokenMax ? avail : kTokenMax;
  // While the token is read, a space stands behind the longest it can be:
  // it ends the token there, and the scan of a number too, so that a long
  // run of digits is not scanned to its end again for each token it is cut
  // into. A number followed by white space is then the whole token.
  const unsigned char after = p[lim];
  p[lim] = ' ';
  NumScan ns = num_start(true, &r->text);
  std::size_t n = num_scan(&ns, p);
  t->is_number = is_space(p[n]) && num_fast_double(ns, &t->number);
  while (!is_space(p[n])) n++;
  p[lim] = after;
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
  NumScan ns = num_start(true, &r->text);
  r->pos += num_scan(&ns, r->buf + r->pos);
  while (r->pos == r->len && rd_more(r)) r->pos += num_scan(&ns, r->buf + r->pos);
  return num_float(ns, v);
}

int next_numbers(Reader* r, float* const* v, int n) {
  // The numbers are read in place, and the position kept in p, as long as
  // each ends inside the buffer and the fast path converts it.
  const unsigned char* p = r->buf + r->pos;
  const unsigned char* end = r->buf + r->len;
  int i = 0;
  for (; i < n; i++) {
    while (is_space(*p)) p++;
    NumScan ns = num_start(true, &r->text);
    const std::size_t k = num_scan(&ns, p);
    if (p + k != end && num_fast_float(ns, v[i])) {
      p += k;
      continue;
    }
    r->pos = static_cast<std::size_t>(p - r->buf);
    if (!next_number(r, v[i])) return i;
    p = r->buf + r->pos;
    end = r->buf + r->len;
  }
  r->pos = static_cast<std::size_t>(p - r->buf);
  return i;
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
