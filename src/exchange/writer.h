// The output stream of temp.txt: bytes through one buffer, every line feed
// written as CR LF, and the copy lines of the records with their numbers in
// the exponent form of numfmt.h. The file itself is created, synced and
// closed by the caller.
//
// The stream goes to the file in pieces of exactly kWriteBuf bytes at the
// offsets 0, kWriteBuf, 2 kWriteBuf, ... (the last piece shorter): a piece
// is written as soon as its last byte has been appended. Where writes fail
// is then a matter of the bytes alone, however they were made: the copies
// stop at the record that owns the last byte of the first piece that could
// not be written.
#ifndef PLEXAR_EXCHANGE_WRITER_H_
#define PLEXAR_EXCHANGE_WRITER_H_

#include <cstddef>
#include <cstring>

#include "exchange/numfmt.h"
#include "exchange/reader.h"
#include "files/files.h"

/// A piece of the file: a third of what one worker of the threaded body
/// has to write into (body/work.h), so that the writer, which gathers a
/// piece out of the workers' output, seldom holds what a worker waits for.
constexpr std::size_t kWriteBuf = 1 << 18;
/// Room behind a full buffer: every line of bounded length (a segment copy,
/// a positioned copy with a rest of up to kShortRest bytes, a token and its
/// line end) fits in it, so that a line is appended without a look at the
/// room left, and the buffer is handed on after it once it is full.
constexpr std::size_t kSlack = 4096;
/// Every this many bytes written, their write-back to the disk is started,
/// so that the final sync waits only for the last of them.
constexpr long long kWriteBack = 4 << 20;

struct Writer;
/// Where a full buffer goes instead of a file descriptor: it takes the len
/// bytes of w->buf and gives w an empty buffer of at least w->limit +
/// kSlack bytes, or sets w->failed.
using WriterSink = void (*)(Writer* w, void* arg);

/// The output stream: a file descriptor written through a large buffer, or
/// a sink handed every full buffer. The first failed write is remembered
/// and every later write is dropped at once, without work.
struct Writer {
  char* buf;           // own, or the sink's
  std::size_t len;     // bytes in buf, below limit between two appends
  std::size_t limit;   // a buffer that holds this many is full
  bool failed;
  int fd;
  long long written;   // bytes written to fd so far
  long long handed;    // of them, those handed to the disk's write-back
  bool handed_elsewhere;  // another thread hands them on meanwhile
  WriterSink sink;     // nullptr: the file fd
  void* sink_arg;
  char own[kWriteBuf + kSlack];
};
static_assert(sizeof(Line::small) >= kShortCopy, "a short copy reads kShortCopy bytes");

/// A writer to fd through its own buffer, in pieces of kWriteBuf bytes.
void wr_init(Writer* w, int fd);
/// A writer to sink through the buffers it gives, full at limit bytes; buf
/// is the first of them.
void wr_init_sink(Writer* w, WriterSink sink, void* arg, char* buf, std::size_t limit);
/// Writes what the buffer holds (a file's last piece), or hands it on.
bool wr_flush(Writer* w);
/// Hands the full buffer on: a file writer writes one piece and keeps the
/// bytes behind it. Called once len reaches limit.
void wr_drain(Writer* w);
/// Bytes as they are, except that each line feed is written as CR LF.
void wr_text(Writer* w, const char* s, std::size_t n);
/// Bytes as they are. Returns how many were taken: all n, or, when the
/// writer failed on the way, those up to the last byte of the buffer that
/// could not be written.
std::size_t wr_bytes(Writer* w, const char* s, std::size_t n);
/// Writes the next piece of w's file from the n runs of v instead of from
/// the buffer, which holds nothing meanwhile: the runs hold exactly
/// kWriteBuf bytes, or the last bytes of the file. They are written as a
/// piece from the buffer is, in one call (more after a short write), and
/// v is used up on the way. False once the writer has failed.
bool wr_piece(Writer* w, WriteSeg* v, int n);
/// Copies one line of r, up to and including its line feed, to w.
void copy_line(Reader* r, Writer* w);

/// Behind a line just appended: hands the buffer on once it is full.
inline void wr_appended(Writer* w) {
  if (w->len >= w->limit) wr_drain(w);
}

/// A line segment copy: x1, space, y1, space, x2, space, y2, CR LF. The
/// copies are the program's hot path, so this and the next are inline.
inline void wr_segment(Writer* w, double x1, double y1, double x2, double y2) {
  static_assert(4 * (kNumMax + 1) + 1 <= kSlack, "a segment copy fits in the slack");
  char* p = w->buf + w->len;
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
  wr_appended(w);
}

/// The head of a positioned copy: prefix, space, x, space, y, space.
constexpr std::size_t kPositionedHead = 3 + 2 * (kNumMax + 1);
/// The longest rest of line that a positioned copy appends as one line.
constexpr std::size_t kShortRest = kSlack - kPositionedHead - 2;

/// The copy of a positioned record whose rest is longer than kShortRest.
void wr_positioned_long(Writer* w, const char* prefix, double x, double y, const char* rest,
                        std::size_t len);

/// A positioned record copy: the two bytes of prefix, space, x, space, y,
/// space, then the len bytes of rest, whose one line feed is its last byte
/// (as rest_of_line leaves it) and becomes CR LF. The kShortCopy bytes from
/// rest on can be read.
inline void wr_positioned(Writer* w, const char* prefix, double x, double y, const char* rest,
                          std::size_t len) {
  const std::size_t body = len - 1;  // without the line feed
  if (body > kShortRest) {
    wr_positioned_long(w, prefix, x, y, rest, len);
    return;
  }
  char* p = w->buf + w->len;
  p[0] = prefix[0];
  p[1] = prefix[1];
  p[2] = ' ';
  p = put_e6(p + 3, x);
  *p = ' ';
  p = put_e6(p + 1, y);
  *p = ' ';
  if (body <= kShortCopy)
    std::memcpy(p + 1, rest, kShortCopy);
  else
    std::memcpy(p + 1, rest, body);
  p += 1 + body;
  p[0] = '\r';
  p[1] = '\n';
  w->len = static_cast<std::size_t>(p + 2 - w->buf);
  wr_appended(w);
}

/// A token on a line of its own: its n bytes (no line feed among them, at
/// most kTokenMax) and CR LF. The kShortCopy bytes from s on can be read.
inline void wr_token_line(Writer* w, const char* s, std::size_t n) {
  static_assert(kTokenMax + kShortCopy + 2 <= kSlack, "a token line fits in the slack");
  char* p = w->buf + w->len;
  if (n <= kShortCopy)
    std::memcpy(p, s, kShortCopy);
  else
    std::memcpy(p, s, n);
  p[n] = '\r';
  p[n + 1] = '\n';
  w->len += n + 2;
  wr_appended(w);
}

#endif  // PLEXAR_EXCHANGE_WRITER_H_
