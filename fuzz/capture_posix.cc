// The capture on POSIX systems: the C library's stdout and stderr are
// pointed at temporary files for the call, so that the descriptors 1 and 2,
// which libFuzzer and the sanitizers write to, stay as they are.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "capture.h"

namespace {

struct Stream {
  std::FILE* file = nullptr;
  std::FILE* saved = nullptr;
  long start = 0;  // where this call's text begins
};
Stream out_stream, err_stream;

void die(const char* what) {
  std::fprintf(stderr, "fuzz capture: %s\n", what);
  std::abort();
}

void start(Stream* s, std::FILE** std_stream) {
  if (s->file == nullptr && (s->file = std::tmpfile()) == nullptr) die("no temporary file");
  if (std::fflush(*std_stream) != 0) die("cannot flush");
  // Each call's text follows the last one's; the file is emptied only now
  // and then.
  s->start = std::ftell(s->file);
  if (s->start < 0) die("cannot tell");
  if (s->start > (1L << 20)) {
    if (ftruncate(fileno(s->file), 0) != 0) die("cannot empty the file");
    std::rewind(s->file);
    s->start = 0;
  }
  s->saved = *std_stream;
  *std_stream = s->file;
}

void stop(Stream* s, std::FILE** std_stream, std::string* text) {
  if (std::fflush(s->file) != 0) die("cannot flush");
  *std_stream = s->saved;
  text->clear();
  static char buf[1 << 14];
  off_t at = s->start;
  for (;;) {
    ssize_t n = pread(fileno(s->file), buf, sizeof buf, at);
    if (n < 0) die("cannot read back");
    if (n == 0) break;
    text->append(buf, static_cast<std::size_t>(n));
    at += n;
  }
}

}  // namespace

namespace capture {

void begin() {
  start(&out_stream, &stdout);
  start(&err_stream, &stderr);
}

void end(std::string* out, std::string* err) {
  stop(&out_stream, &stdout, out);
  stop(&err_stream, &stderr, err);
}

}  // namespace capture
