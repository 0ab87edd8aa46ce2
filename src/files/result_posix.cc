// The result file on POSIX systems, from its creation beside the host's
// file to its rename over it, or its removal. A signal handler may remove
// it at any moment until then.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "files/shared.h"
#include "files/posix.h"

using files_shared::note;

namespace {

// The result file while it is this run's to remove: made and not yet put
// in place or kept. A signal handler reads these, so they are set before
// made is, with every signal blocked.
volatile sig_atomic_t made = 0;
dev_t made_dev;
ino_t made_ino;
const char* made_name = nullptr;

// Blocks every signal, the C library's own too, which its sigfillset
// leaves out (they end the process as well): the system call beneath
// sigprocmask (Linux), with the kernel's 64-bit set. Returns the mask as
// it was.
uint64_t block_every_signal() {
  uint64_t all = ~uint64_t{0}, old = 0;
  syscall(SYS_rt_sigprocmask, SIG_BLOCK, &all, &old, sizeof all);
  return old;
}

void restore_signals(uint64_t old) {
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &old, nullptr, sizeof old);
}

// Whether name is still the file this run made. lstat is
// async-signal-safe.
bool still_made(const char* name) {
  struct stat sb;
  return lstat(name, &sb) == 0 && sb.st_dev == made_dev && sb.st_ino == made_ino;
}

}  // namespace

bool check_apart(const char* name, const HostFile* h) {
  struct stat sb;
  bool itself = lstat(name, &sb) == 0 && static_cast<uint64_t>(sb.st_dev) == h->volume &&
                static_cast<uint64_t>(sb.st_ino) == h->index;
  return files_shared::keep_apart(name, itself, way_of);
}

bool create_result(const char* name, const HostFile* h, int* fd) {
  if (!check_apart(name, h)) return false;
  struct stat sb;
  // No signal may end the run between the creation and the note that the
  // file is this run's to remove.
  uint64_t old = block_every_signal();
  int f = -1;
  bool ok = create_private(name, &f);
  if (ok) {
    if (fstat(f, &sb) == 0) {
      made_dev = sb.st_dev;
      made_ino = sb.st_ino;
      made_name = name;
      made = 1;
    } else {
      note(name, "cannot create", errno);
      close(f);
      unlink(name);
      ok = false;
    }
  }
  restore_signals(old);
  if (!ok) return false;
  if (!take_metadata(f, h)) {
    note(name, "cannot set permissions", errno);
    close(f);
    remove_result();
    return false;
  }
  files_shared::name_result(f, name);
  *fd = f;
  return true;
}

Replaced replace_file(const char* from, const char* to) {
  // Another program may have put a file of its own in the place of the
  // result, or removed it; a file of its own is not this run's to rename.
  if (made && !still_made(from)) {
    struct stat sb;
    files_shared::note_displaced(from, lstat(from, &sb) != 0 && errno == ENOENT);
    made = 0;
    return rp_displaced;
  }
  if (rename(from, to) != 0) {
    files_shared::note_cannot_replace(from, to, errno);
    // Not where the result went with its directory.
    if (still_made(from)) files_shared::note_result_in(from);
    return rp_not_replaced;
  }
  made = 0;
  // The new name is safe from a power cut only once the directory is synced.
  int dir_fd = locked_dir();
  int d = dir_fd >= 0 ? dir_fd : open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) {
    note(".", "cannot open", errno);
    return rp_not_synced;
  }
  bool ok = fsync(d) == 0;
  if (!ok) note(".", "cannot sync", errno);
  if (d != dir_fd && close(d) != 0 && ok) {
    note(".", "cannot close", errno);
    ok = false;
  }
  return ok ? rp_done : rp_not_synced;
}

void remove_result() {
  if (made && still_made(made_name)) unlink(made_name);
  made = 0;
}

void keep_result() { made = 0; }

void abandon_result() {
  if (!made) return;
  if (still_made(made_name)) unlink(made_name);
  made = 0;
}
