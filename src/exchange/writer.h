// The output stream of temp.txt: bytes through one buffer, every line feed
// written as CR LF, and the copy lines of the records with their numbers in
// the exponent form of numfmt.h. The file itself is created, synced and
// closed by the caller.
#ifndef PLEXAR_EXCHANGE_WRITER_H_
#define PLEXAR_EXCHANGE_WRITER_H_

#include <cstddef>
#include <cstring>

#include "exchange/numfmt.h"
#include "exchange/reader.h"

constexpr std::size_t kWriteBuf = 1 << 20;
/// Every this many bytes written, their write-back to the disk is started,
/// so that the final sync waits only for the last of them.
constexpr long long kWriteBack = 4 << 20;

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

#endif  // PLEXAR_EXCHANGE_WRITER_H_
