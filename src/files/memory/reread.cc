// The reading again of the host's file before the replacement, in memory:
// positioned reads of a file's bytes, counted and failing as planned, as
// reads are, and the readers taking their ranges in turn on the calling
// thread, so that a test sees every reader's part in an order it can
// repeat.

#include <cerrno>
#include <cstring>

#include "files/memory/store.h"
#include "files/shared.h"

namespace files_shared {

long read_at(intptr_t source, void* p, std::size_t n, uint64_t offset, unsigned long* err) {
  int e = memory_store::begin_call(memory_files::mc_read_at);
  memory_store::Open* o = memory_store::entry(static_cast<int>(source));
  if (e == 0 && o == nullptr) e = EBADF;
  if (e != 0) {
    *err = static_cast<unsigned long>(e);
    return -1;
  }
  const std::string& d = o->node->data;
  std::size_t k = offset < d.size() ? d.size() - static_cast<std::size_t>(offset) : 0;
  if (k > n) k = n;
  std::size_t lim = memory_store::read_limit();
  if (lim != 0 && k > lim) k = lim;
  if (k > 0) std::memcpy(p, d.data() + offset, k);
  return static_cast<long>(k);
}

void run_readers(CheckRanges* c, CheckReader* r, int n) {
  // Each reader takes one range in its turn, while any of them has one.
  bool more[kCheckReaders];
  for (int k = 0; k < n; k++) more[k] = true;
  for (bool any = true; any;) {
    any = false;
    for (int k = 0; k < n; k++) {
      if (more[k]) more[k] = read_next_range(c, &r[k], check_fd(c));
      any = any || more[k];
    }
  }
}

}  // namespace files_shared
