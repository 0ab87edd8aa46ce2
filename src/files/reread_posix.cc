// The reading again of the host's file before the replacement on POSIX
// systems: positioned reads of its descriptor, which need no offset of
// their own and run side by side, and the threads of the readers, which
// leave every signal to the main thread (quiet_threads_posix.h).

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "files/quiet_threads_posix.h"
#include "files/shared.h"

namespace files_shared {

long read_at(intptr_t source, void* p, std::size_t n, uint64_t offset, unsigned long* err) {
  ssize_t r;
  do r = pread(static_cast<int>(source), p, n, static_cast<off_t>(offset));
  while (r < 0 && errno == EINTR);
  if (r < 0) *err = static_cast<unsigned long>(errno);
  return static_cast<long>(r);
}

namespace {

// A reader's thread needs a few kilobytes of stack.
constexpr std::size_t kReaderStack = 256 << 10;

struct Reader {
  CheckRanges* ranges;
  CheckReader* reader;
};
Reader helpers[kCheckReaders];
pthread_t threads[kCheckReaders];

void read_ranges(CheckRanges* c, CheckReader* r) {
  while (read_next_range(c, r, check_fd(c))) {
  }
}

extern "C" void* reader_entry(void* arg) {
  block_every_signal();
  Reader* h = static_cast<Reader*>(arg);
  read_ranges(h->ranges, h->reader);
  return nullptr;
}

bool start_reader(int slot) {
  return start_quiet_thread(&threads[slot], kReaderStack, reader_entry, &helpers[slot]);
}

}  // namespace

void run_readers(CheckRanges* c, CheckReader* r, int n) {
  int started = 1;
  for (; started < n; started++) {
    helpers[started] = {c, &r[started]};
    if (!start_reader(started)) break;
  }
  read_ranges(c, &r[0]);
  for (int k = 1; k < started; k++) pthread_join(threads[k], nullptr);
}

}  // namespace files_shared
