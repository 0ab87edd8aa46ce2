// Writing temp.txt: records and numbers, through one reused buffer.

#include <cstring>

#include "exchange/exchange.h"
#include "exchange/numfmt.h"
#include "exchange/files.h"

void wr_init(Writer* w, int fd) {
  w->fd = fd;
  w->len = 0;
  w->failed = false;
}

bool wr_flush(Writer* w) {
  std::size_t off = 0;
  while (!w->failed && off < w->len) {
    long n = sys_write(w->fd, w->buf + off, w->len - off);
    if (n <= 0) {  // a write that takes nothing would never end
      w->failed = true;
      break;
    }
    off += static_cast<std::size_t>(n);
  }
  w->len = 0;
  return !w->failed;
}

namespace {

// Room for n more bytes in the buffer; n is at most kWriteBuf.
inline char* wr_room(Writer* w, std::size_t n) {
  if (kWriteBuf - w->len < n) wr_flush(w);
  return w->buf + w->len;
}

}  // namespace

void wr_text(Writer* w, const char* s, std::size_t n) {
  while (n > 0 && !w->failed) {
    const char* lf = static_cast<const char*>(std::memchr(s, '\n', n));
    std::size_t run = lf != nullptr ? static_cast<std::size_t>(lf - s) : n;
    wr_bytes(w, s, run);
    s += run;
    n -= run;
    if (lf != nullptr) {
      char* p = wr_room(w, 2);
      p[0] = '\r';
      p[1] = '\n';
      w->len += 2;
      s++;
      n--;
    }
  }
}

void wr_bytes(Writer* w, const char* s, std::size_t n) {
  while (n > 0 && !w->failed) {
    std::size_t room = kWriteBuf - w->len;
    if (room == 0) {
      wr_flush(w);
      room = kWriteBuf;
    }
    std::size_t k = n < room ? n : room;
    std::memcpy(w->buf + w->len, s, k);
    w->len += k;
    s += k;
    n -= k;
  }
}

void wr_numbers(Writer* w, const double* v, int n) {
  char* p = wr_room(w, 4 * (kNumMax + 1) + 2);
  char* start = p;
  p = put_e6(p, v[0]);
  for (int i = 1; i < n; i++) {
    *p++ = ' ';
    p = put_e6(p, v[i]);
  }
  p[0] = '\r';
  p[1] = '\n';
  w->len += static_cast<std::size_t>(p + 2 - start);
}

void wr_positioned(Writer* w, const char* prefix, double x, double y,
                   const Line* rest) {
  // The rest's one line feed is its last byte.
  const std::size_t body = rest->len - 1;
  const std::size_t head = 3 + 2 * (kNumMax + 1);
  bool whole = head + body + 2 <= kWriteBuf;
  char* p = wr_room(w, whole ? head + body + 2 : head);
  char* start = p;
  p[0] = prefix[0];
  p[1] = prefix[1];
  p[2] = ' ';
  p = put_e6(p + 3, x);
  *p++ = ' ';
  p = put_e6(p, y);
  *p++ = ' ';
  if (whole) {
    std::memcpy(p, rest->p, body);
    p += body;
    p[0] = '\r';
    p[1] = '\n';
    w->len += static_cast<std::size_t>(p + 2 - start);
    return;
  }
  w->len += static_cast<std::size_t>(p - start);
  wr_bytes(w, rest->p, body);
  p = wr_room(w, 2);
  p[0] = '\r';
  p[1] = '\n';
  w->len += 2;
}

void copy_line(Reader* r, Writer* w) {
  while (rd_peek(r) >= 0) {
    const char* s = reinterpret_cast<const char*>(r->buf + r->pos);
    std::size_t avail = r->len - r->pos;
    const void* lf = std::memchr(s, '\n', avail);
    std::size_t n = lf != nullptr
        ? static_cast<std::size_t>(static_cast<const char*>(lf) - s) + 1
        : avail;
    wr_text(w, s, n);
    r->pos += n;
    if (lf != nullptr) return;
  }
}
