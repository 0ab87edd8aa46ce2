// Writing temp.txt: records and numbers, through one reused buffer.

#include <cstring>

#include "exchange/writer.h"

#include "files/files.h"

namespace {

// Writes the n runs of v, total bytes, as one piece: one write call, and
// more for whatever a short write left.
void write_runs(Writer* w, WriteSeg* v, int n, std::size_t total) {
  std::size_t off = 0;
  int first = 0;
  while (!w->failed && off < total) {
    long k = n - first == 1 ? sys_write(w->fd, v[first].p, v[first].n)
                            : sys_writev(w->fd, v + first, n - first);
    if (k <= 0) {  // a write that takes nothing would never end
      w->failed = true;
      break;
    }
    off += static_cast<std::size_t>(k);
    // Past the runs written, and into the one a short write ended in.
    for (std::size_t left = static_cast<std::size_t>(k); left > 0;) {
      // With runs of 5 and 4 bytes and k = 7, the first run is passed over with 2 left; then the
      // second moves on by 2 and keeps 2 bytes for the next call.
      if (left >= v[first].n) {
        left -= v[first].n;
        first++;
      } else {
        v[first].p = static_cast<const char*>(v[first].p) + left;
        v[first].n -= left;
        left = 0;
      }
    }
  }
  w->written += static_cast<long long>(off);
  // kWriteBack is 16 times kWriteBuf, so with full pieces every 16th starts the write-back of all
  // that was written since the last one.
  if (!w->handed_elsewhere && w->written - w->handed >= kWriteBack) {
    start_writeback(w->fd, w->handed, w->written - w->handed);
    w->handed = w->written;
  }
}

// Writes the first n bytes of the buffer to the file and moves the rest to
// the front.
void write_out(Writer* w, std::size_t n) {
  WriteSeg one = {w->buf, n};
  write_runs(w, &one, 1, n);
  w->len -= n;
  if (w->len > 0 && !w->failed) std::memmove(w->buf, w->buf + n, w->len);
  // After a failure the bytes are given up, so that len is below limit again and appends that do
  // not look at failed still have their room.
  if (w->failed) w->len = 0;
}

}  // namespace

bool wr_piece(Writer* w, WriteSeg* v, int n) {
  std::size_t total = 0;
  for (int k = 0; k < n; k++) total += v[k].n;
  if (!w->failed) write_runs(w, v, n, total);
  return !w->failed;
}

void wr_init(Writer* w, int fd) {
  w->buf = w->own;
  w->len = 0;
  w->limit = kWriteBuf;
  w->failed = false;
  w->fd = fd;
  w->written = w->handed = 0;
  w->handed_elsewhere = false;
  w->sink = nullptr;
  w->sink_arg = nullptr;
}

void wr_init_sink(Writer* w, WriterSink sink, void* arg, char* buf, std::size_t limit) {
  // This goes first, since it points buf at own and clears the sink. The -1 is not used by
  // wr_drain or wr_flush, which turn to the sink before they reach fd.
  wr_init(w, -1);
  w->buf = buf;
  w->limit = limit;
  w->sink = sink;
  w->sink_arg = arg;
}

void wr_drain(Writer* w) {
  if (w->failed) {
    w->len = 0;
    return;
  }
  if (w->sink != nullptr) {
    w->sink(w, w->sink_arg);
    return;
  }
  // Just limit bytes go out, not len: what a line left in the slack becomes the start of the next
  // piece.
  write_out(w, w->limit);
}

bool wr_flush(Writer* w) {
  if (w->sink != nullptr) {
    if (w->len > 0 && !w->failed) w->sink(w, w->sink_arg);
  } else {
    write_out(w, w->len);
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
    if (lf != nullptr && !w->failed) {
      // wr_bytes left len below limit, so both bytes fit without a check. At len = limit - 1 the
      // CR ends this piece and the LF begins the next.
      char* p = w->buf + w->len;
      p[0] = '\r';
      p[1] = '\n';
      w->len += 2;
      wr_appended(w);
      s++;
      n--;
    }
  }
}

std::size_t wr_bytes(Writer* w, const char* s, std::size_t n) {
  std::size_t taken = 0;
  while (taken < n && !w->failed) {
    // At least 1, because wr_appended empties a full buffer before the loop comes round; so every
    // pass takes something.
    std::size_t room = w->limit - w->len;
    std::size_t k = n - taken < room ? n - taken : room;
    std::memcpy(w->buf + w->len, s + taken, k);
    w->len += k;
    taken += k;
    wr_appended(w);
  }
  return taken;
}

void wr_positioned_long(Writer* w, const char* prefix, double x, double y, const char* rest,
                        std::size_t len) {
  char* p = w->buf + w->len;
  char* start = p;
  p[0] = prefix[0];
  p[1] = prefix[1];
  p[2] = ' ';
  p = put_e6(p + 3, x);
  *p++ = ' ';
  p = put_e6(p, y);
  *p++ = ' ';
  w->len += static_cast<std::size_t>(p - start);
  wr_appended(w);
  wr_bytes(w, rest, len - 1);
  if (w->failed) return;
  // Taken afresh, because wr_bytes may have drained the buffer, which moves the bytes or, with a
  // sink, can change buf itself.
  p = w->buf + w->len;
  p[0] = '\r';
  p[1] = '\n';
  w->len += 2;
  wr_appended(w);
}

void copy_line(Reader* r, Writer* w) {
  while (rd_peek(r) >= 0) {
    const char* s = reinterpret_cast<const char*>(r->buf + r->pos);
    std::size_t avail = r->len - r->pos;
    const void* lf = std::memchr(s, '\n', avail);
    std::size_t n = lf != nullptr
        ? static_cast<std::size_t>(static_cast<const char*>(lf) - s) + 1
        : avail;
    // Copied before pos moves on, since s points into the reader's buffer. A line that goes beyond
    // the buffered bytes takes several passes, and input that ends without a line feed gets none
    // added.
    wr_text(w, s, n);
    r->pos += n;
    if (lf != nullptr) return;
  }
}
