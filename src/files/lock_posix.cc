// The lock on the exchange on POSIX systems: flock on the current
// directory, held for the whole run.

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "files/shared.h"
#include "files/posix.h"

using files_shared::kLockWaitMs;
using files_shared::note;

namespace {

int dir_fd = -1;

int64_t now_ms() {
  struct timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void sleep_ms(int ms) {
  struct timespec ts = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);  // a signal only shortens the wait
}

}  // namespace

bool lock_exchange() {
  files_shared::forget_failure();
  int d = open(".", O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
  if (d < 0) {
    note(".", "cannot open", errno);
    return false;
  }
  dir_fd = d;
  // The directory itself is locked: it is never replaced, and it leaves no
  // file behind. A later run polls, with a growing pause, so that it starts
  // within a few milliseconds of the earlier one's end.
  int64_t deadline = now_ms() + kLockWaitMs;
  int pause = 1;
  for (;;) {
    if (flock(d, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    // A file system that has no locks (some network file systems) cannot
    // keep two runs apart: nothing is touched.
    if (errno != EWOULDBLOCK) {
      note(".", "cannot lock", errno);
      return false;
    }
    int64_t left = deadline - now_ms();
    if (left <= 0) {
      files_shared::note_lock_held();
      return false;
    }
    sleep_ms(static_cast<int>(left < pause ? left : pause));
    if (pause < 20) pause *= 2;
  }
}

void unlock_exchange() {
  if (dir_fd < 0) return;
  close(dir_fd);
  dir_fd = -1;
}

int locked_dir() { return dir_fd; }
