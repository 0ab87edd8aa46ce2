// The capture on Windows: the C runtime's descriptors 1 and 2 are pointed
// at temporary files for the call and given back afterwards. The file and
// the descriptor pointed at it share one file position, so each call's
// text is read from where the last one ended.

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "capture.h"

namespace {

struct Stream {
  int fd;
  std::FILE* file = nullptr;
  int saved = -1;
  long start = 0;  // where this call's text begins
};
Stream out_stream{1}, err_stream{2};

void die(const char* what) {
  std::fprintf(stderr, "fuzz capture: %s\n", what);
  std::abort();
}

void start(Stream* s, std::FILE* std_stream) {
  if (s->file == nullptr && (s->file = std::tmpfile()) == nullptr) die("no temporary file");
  if (s->saved < 0) {
    if ((s->saved = _dup(s->fd)) < 0) die("cannot keep the stream");
    // The bytes as the program writes them, as its process set-up has it.
    _setmode(_fileno(s->file), _O_BINARY);
    _setmode(s->fd, _O_BINARY);
  }
  std::fflush(std_stream);
  const int f = _fileno(s->file);
  s->start = _lseek(f, 0, SEEK_END);
  if (s->start < 0) die("cannot tell");
  // Emptied only now and then.
  if (s->start > (1L << 20)) {
    if (_chsize(f, 0) != 0 || _lseek(f, 0, SEEK_SET) != 0) die("cannot empty the file");
    s->start = 0;
  }
  if (_dup2(f, s->fd) != 0) die("cannot redirect");
}

void stop(Stream* s, std::FILE* std_stream, std::string* text) {
  std::fflush(std_stream);
  if (_dup2(s->saved, s->fd) != 0) die("cannot give the stream back");
  text->clear();
  const int f = _fileno(s->file);
  if (_lseek(f, s->start, SEEK_SET) != s->start) die("cannot read back");
  char buf[1 << 14];
  int n;
  while ((n = _read(f, buf, sizeof buf)) > 0) text->append(buf, static_cast<std::size_t>(n));
  if (n < 0) die("cannot read back");
}

}  // namespace

namespace capture {

void begin() {
  start(&out_stream, stdout);
  start(&err_stream, stderr);
}

void end(std::string* out, std::string* err) {
  stop(&out_stream, stdout, out);
  stop(&err_stream, stderr, err);
}

}  // namespace capture
