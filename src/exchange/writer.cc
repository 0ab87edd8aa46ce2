// Writing temp.txt: records and numbers, through one reused buffer.

#include <cstring>

#include "exchange/writer.h"

#include "files/files.h"

void wr_init(Writer* w, int fd) {
  w->fd = fd;
  w->len = 0;
  w->failed = false;
  w->written = w->handed = 0;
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
  w->written += static_cast<long long>(off);
  if (w->written - w->handed >= kWriteBack) {
    start_writeback(w->fd, w->handed, w->written - w->handed);
    w->handed = w->written;
  }
  w->len = 0;
  return !w->failed;
}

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

void wr_positioned_long(Writer* w, const char* prefix, double x, double y,
                        const Line* rest) {
  char* p = wr_room(w, 3 + 2 * (kNumMax + 1));
  char* start = p;
  p[0] = prefix[0];
  p[1] = prefix[1];
  p[2] = ' ';
  p = put_e6(p + 3, x);
  *p++ = ' ';
  p = put_e6(p, y);
  *p++ = ' ';
  w->len += static_cast<std::size_t>(p - start);
  wr_bytes(w, rest->p, rest->len - 1);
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
