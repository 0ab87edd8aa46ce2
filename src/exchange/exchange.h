// The exchange files: bytes in, tokens, numbers and lines out; records and
// numbers written. Both files are DOS text files: on reading every CR byte is
// dropped and the first Ctrl-Z ends the data; on writing every line feed
// becomes CR LF. The system's file calls beneath them are in files.h.
#ifndef PLEXAR_EXCHANGE_EXCHANGE_H_
#define PLEXAR_EXCHANGE_EXCHANGE_H_

#include <cstddef>
#include <cstring>

#include "exchange/numbers.h"
#include "exchange/numfmt.h"
#include "exchange/records.h"
#include "exchange/status.h"

constexpr std::size_t kTokenMax = 256;    // longer tokens are cut
/// Short tokens and short rests of lines are copied kShortCopy bytes at a
/// time, whatever their length, instead of by a call; the buffers have
/// that much room behind their contents.
constexpr std::size_t kShortCopy = 32;
constexpr std::size_t kReadBuf = 1 << 18;
constexpr std::size_t kWriteBuf = 1 << 20;
/// Every this many bytes written, their write-back to the disk is started,
/// so that the final sync waits only for the last of them.
constexpr long long kWriteBack = 4 << 20;

/// The input stream: a file descriptor read through a large buffer. Every
/// CR is removed and the data ends at the first Ctrl-Z as the buffer is
/// filled, so the readers below never see either byte. A NUL always
/// follows the valid bytes (buf[len]), so that a scan for the end of white
/// space or of a number stops there without counting.
struct Reader {
  int fd;
  std::size_t pos, len;
  bool end;       // no more bytes will come from fd
  bool failed;    // a read returned an error
  NumText text;   // a long number's digits
  unsigned char buf[kReadBuf + kShortCopy];
};

/// A token: at most kTokenMax bytes, NUL-terminated; len counts bytes.
/// When the token is one short number all through (the first token of a
/// line segment), next_token may have its value too, as token_number gives
/// it; token_value gives it either way.
struct Token {
  std::size_t len;
  bool is_number;
  double number;
  char s[kTokenMax + kShortCopy];
};

/// A rest of line, kept whole up to and including its line feed. It starts in
/// the small array and moves to the heap only for a longer line; the heap
/// buffer is kept for later lines. Either holds at least kShortCopy bytes.
struct Line {
  char* p;
  std::size_t len, cap;
  char small[512];
};

void rd_init(Reader* r, int fd);
/// Moves the unread bytes to the front of the buffer and reads more behind
/// them; false when nothing more came (the end of the data, or a failure).
bool rd_more(Reader* r);

/// Next byte without taking it, or -1 at the end of the data.
inline int rd_peek(Reader* r) {
  if (r->pos == r->len && !rd_more(r)) return -1;
  return r->buf[r->pos];
}

/// Skips white space and takes the longest run of other bytes, cut after
/// kTokenMax bytes (the rest then starts the next token). False when only
/// white space or nothing is left.
bool next_token(Reader* r, Token* t);

/// The token's leading number, as token_number gives it.
inline double token_value(const Token* t) {
  return t->is_number ? t->number : token_number(t->s);
}

/// Skips white space and reads one number into *v, rounded to single
/// precision. On failure *v keeps its value; what was read stays read and
/// the first byte that does not fit stays unread.
bool next_number(Reader* r, float* v);

/// Reads up to n numbers into v[0..n); the first failure ends the group, it
/// and the rest keep their values. Returns how many were read.
int next_numbers(Reader* r, float* const* v, int n);

/// Takes everything up to and including the next line feed into *l (any
/// length). When the data ends first, a line feed is supplied, so the text
/// always ends with one. False when the buffer cannot grow.
bool rest_of_line(Reader* r, Line* l);

/// At the start of a line: true when it is exactly "#" and its line feed,
/// which are then taken. Otherwise nothing is taken.
bool at_separator(Reader* r);

void line_init(Line* l);
void line_free(Line* l);

/// The output stream: a file descriptor written through a large buffer.
/// The first failed write is remembered and every later write is dropped
/// at once, without work.
struct Writer {
  int fd;
  std::size_t len;
  bool failed;
  long long written;   // bytes written to fd so far
  long long handed;    // of them, those handed to the disk's write-back
  char buf[kWriteBuf];
};
static_assert(sizeof(Line::small) >= kShortCopy, "a short copy reads kShortCopy bytes");

void wr_init(Writer* w, int fd);
bool wr_flush(Writer* w);
/// Bytes as they are, except that each line feed is written as CR LF.
void wr_text(Writer* w, const char* s, std::size_t n);
/// Bytes as they are.
void wr_bytes(Writer* w, const char* s, std::size_t n);
/// Copies one line of r, up to and including its line feed, to w.
void copy_line(Reader* r, Writer* w);

/// Room for n more bytes behind the buffer's contents, flushed first when
/// they do not fit (n at most kWriteBuf); the caller adds what it wrote to
/// len.
inline char* wr_room(Writer* w, std::size_t n) {
  if (kWriteBuf - w->len < n) wr_flush(w);
  return w->buf + w->len;
}

/// A line segment copy: x1, space, y1, space, x2, space, y2, CR LF. The
/// copies are the program's hot path, so this and the next are inline.
inline void wr_segment(Writer* w, double x1, double y1, double x2, double y2) {
  char* p = wr_room(w, 4 * (kNumMax + 1) + 1);
  p = put_e6(p, x1);
  *p = ' ';
  p = put_e6(p + 1, y1);
  *p = ' ';
  p = put_e6(p + 1, x2);
  *p = ' ';
  p = put_e6(p + 1, y2);
  p[0] = '\r';
  p[1] = '\n';
  w->len = static_cast<std::size_t>(p + 2 - w->buf);
}

/// The copy of a positioned record whose rest does not fit in the buffer.
void wr_positioned_long(Writer* w, const char* prefix, double x, double y,
                        const Line* rest);

/// A positioned record copy: the two bytes of prefix, space, x, space, y,
/// space, then rest, whose one line feed is its last byte (as rest_of_line
/// leaves it) and becomes CR LF.
inline void wr_positioned(Writer* w, const char* prefix, double x, double y,
                          const Line* rest) {
  constexpr std::size_t kHead = 3 + 2 * (kNumMax + 1);
  const std::size_t body = rest->len - 1;  // without the line feed
  if (body > kWriteBuf - kHead - 2) {
    wr_positioned_long(w, prefix, x, y, rest);
    return;
  }
  char* p = wr_room(w, kHead + (body < kShortCopy ? kShortCopy : body) + 2);
  p[0] = prefix[0];
  p[1] = prefix[1];
  p[2] = ' ';
  p = put_e6(p + 3, x);
  *p = ' ';
  p = put_e6(p + 1, y);
  *p = ' ';
  if (body <= kShortCopy)
    std::memcpy(p + 1, rest->p, kShortCopy);
  else
    std::memcpy(p + 1, rest->p, body);
  p += 1 + body;
  p[0] = '\r';
  p[1] = '\n';
  w->len = static_cast<std::size_t>(p + 2 - w->buf);
}

#endif  // PLEXAR_EXCHANGE_EXCHANGE_H_
