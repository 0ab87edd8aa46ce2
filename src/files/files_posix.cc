// The exchange files on POSIX systems (with Linux's extended attributes).

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/files.h"
#include "files/files_shared.h"

using files_shared::failure;
using files_shared::forget;
using files_shared::name_of;
using files_shared::note;

namespace {

// The current directory, open and locked for the whole run; its fsync
// makes the new name of the result safe.
int dir_fd = -1;

// The result file while it is this run's to remove: made and not yet put
// in place or kept. A signal handler reads these, so they are set before
// made is, with every signal blocked.
volatile sig_atomic_t made = 0;
dev_t made_dev;
ino_t made_ino;
const char* made_name = nullptr;

// Whether name is still the file this run made. lstat is
// async-signal-safe.
bool still_made(const char* name) {
  struct stat sb;
  return lstat(name, &sb) == 0 && sb.st_dev == made_dev && sb.st_ino == made_ino;
}

constexpr int kLockWaitMs = 30000;

int64_t now_ms() {
  struct timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void sleep_ms(int ms) {
  struct timespec ts = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);  // a signal only shortens the wait
}

bool open_regular(const char* name, int* fd, struct stat* sb) {
  // Non-blocking, so that a FIFO with no writer cannot hold the run.
  int f = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (f < 0) {
    note(name, "cannot open", errno);
    return false;
  }
  if (fstat(f, sb) != 0) {
    note(name, "cannot open", errno);
    close(f);
    return false;
  }
  if (!S_ISREG(sb->st_mode)) {
    note(name, "cannot open", 0, "not a regular file");
    close(f);
    return false;
  }
  int fl = fcntl(f, F_GETFL);
  if (fl < 0 || fcntl(f, F_SETFL, fl & ~O_NONBLOCK) < 0) {
    note(name, "cannot open", errno);
    close(f);
    return false;
  }
  *fd = f;
  return true;
}

int64_t ns_of(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The owner and group of the host's file, as far as this user may give
// them: root any, others their own uid and a group they belong to.
void take_owner(int fd, const HostFile* h) {
  uid_t u = static_cast<uid_t>(h->owner);
  gid_t g = static_cast<gid_t>(h->group);
  if (fchown(fd, u, g) == 0) return;
  if (fchown(fd, static_cast<uid_t>(-1), g) == 0) return;
  // The result stays the user's; that is no failure.
}

// The host's extended attributes, POSIX ACLs among them. What the file
// system or the user's rights refuse is left out and the run goes on.
// File capabilities are privileges, as setuid is, and never carried over.
char xattr_names[65536];
char xattr_value[65536];

void copy_xattrs(int from, int to) {
  ssize_t n = flistxattr(from, xattr_names, sizeof xattr_names);
  if (n <= 0) return;
  for (const char* p = xattr_names; p < xattr_names + n; p += std::strlen(p) + 1) {
    if (std::strcmp(p, "security.capability") == 0) continue;
    ssize_t v = fgetxattr(from, p, xattr_value, sizeof xattr_value);
    if (v < 0) continue;
    if (fsetxattr(to, p, xattr_value, static_cast<std::size_t>(v), 0) != 0) continue;
  }
}

}  // namespace

bool open_input(const char* name, int* fd, unsigned* mode) {
  struct stat sb;
  if (!open_regular(name, fd, &sb)) return false;
  *mode = static_cast<unsigned>(sb.st_mode & 07777);
  return true;
}

bool create_output(const char* name, unsigned mode, int* fd) {
  // A stale file (or a link in its place) goes first, so that it neither
  // blocks the run by its permissions nor lets the write land elsewhere.
  if (unlink(name) != 0 && errno != ENOENT) {
    note(name, "cannot remove", errno);
    return false;
  }
  // Created with the final bits, or narrower under the umask, and only then
  // set to them exactly: never readable by anyone the host's file is not.
  mode_t m = static_cast<mode_t>(mode & 0777);
  int f = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, m);
  if (f < 0) {
    note(name, "cannot create", errno);
    return false;
  }
  if (fchmod(f, m) != 0) {
    note(name, "cannot set permissions", errno);
    close(f);
    unlink(name);
    return false;
  }
  *fd = f;
  return true;
}

bool finish_output(int fd) {
  const char* name = name_of(fd);
  bool ok = true;
  if (fsync(fd) != 0) {
    note(name, "cannot sync", errno);
    ok = false;
  }
  forget(fd);
  // close is checked too: some file systems report a lost write only there.
  if (close(fd) != 0) {
    note(name, "cannot close", errno);
    ok = false;
  }
  return ok;
}

void close_file(int fd) {
  if (fd < 0) return;
  forget(fd);
  close(fd);
}

long sys_read(int fd, void* p, std::size_t n) {
  ssize_t r;
  do r = read(fd, p, n); while (r < 0 && errno == EINTR);
  if (r < 0) note(name_of(fd), "cannot read", errno);
  return static_cast<long>(r);
}

long sys_write(int fd, const void* p, std::size_t n) {
  ssize_t r;
  do r = write(fd, p, n); while (r < 0 && errno == EINTR);
  if (r < 0) note(name_of(fd), "cannot write", errno);
  return static_cast<long>(r);
}

void start_writeback(int fd, long long offset, long long n) {
#ifdef __linux__
  sync_file_range(fd, offset, n, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
  (void)offset;
  (void)n;
#endif
}

bool lock_exchange() {
  failure.set = false;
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
      note(".", "cannot lock", 0, "another run of plexar has held it for 30 s");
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

bool open_host(const char* name, HostFile* h) {
  struct stat sb;
  if (!open_regular(name, &h->fd, &sb)) return false;
  h->volume = static_cast<uint64_t>(sb.st_dev);
  h->index = static_cast<uint64_t>(sb.st_ino);
  h->size = static_cast<int64_t>(sb.st_size);
  h->written = ns_of(sb.st_mtim);
  h->changed = ns_of(sb.st_ctim);
  h->mode = static_cast<unsigned>(sb.st_mode & 07777);
  h->owner = static_cast<unsigned>(sb.st_uid);
  h->group = static_cast<unsigned>(sb.st_gid);
  files_shared::name_host(h->fd, name);
  return true;
}

bool rewind_host(const HostFile* h) {
  if (lseek(h->fd, 0, SEEK_SET) != 0) {
    note(name_of(h->fd), "cannot seek", errno);
    return false;
  }
  return true;
}

bool check_apart(const char* name, const HostFile* h) {
  // jwc_temp.txt may be a link to temp.txt: removing temp.txt would then
  // take the host's drawing with it. What the name itself is counts, not
  // what a link of that name points to: removing a link loses nothing.
  struct stat sb;
  if (lstat(name, &sb) == 0 && static_cast<uint64_t>(sb.st_dev) == h->volume &&
      static_cast<uint64_t>(sb.st_ino) == h->index) {
    static char why[96];
    std::snprintf(why, sizeof why, "it is %s itself, under another name", files_shared::host_name());
    note(name, "cannot create", 0, why);
    return false;
  }
  return true;
}

bool create_result(const char* name, const HostFile* h, int* fd) {
  if (!check_apart(name, h)) return false;
  struct stat sb;
  // No signal may end the run between the creation and the note that the
  // file is this run's to remove.
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  int f = -1;
  bool ok = create_output(name, h->mode & 0777u, &f);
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
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (!ok) return false;
  take_owner(f, h);
  // After the owner: a change of owner may clear bits that an ACL sets.
  copy_xattrs(h->fd, f);
  files_shared::name_result(f, name);
  *fd = f;
  return true;
}

bool check_host(const char* name, const HostFile* h) {
  struct stat now_fd, now_name;
  if (fstat(h->fd, &now_fd) != 0) {
    note(name, "cannot check", errno);
    return false;
  }
  bool same = stat(name, &now_name) == 0 &&
              static_cast<uint64_t>(now_name.st_dev) == h->volume &&
              static_cast<uint64_t>(now_name.st_ino) == h->index &&
              static_cast<int64_t>(now_fd.st_size) == h->size &&
              ns_of(now_fd.st_mtim) == h->written && ns_of(now_fd.st_ctim) == h->changed;
  if (!same) {
    note(name, "not replaced", 0, "another program has changed it since plexar opened it");
    return false;
  }
  return true;
}

Replaced replace_file(const char* from, const char* to) {
  // Another program may have put a file of its own in the place of the
  // result; that one is not this run's to rename.
  if (made && !still_made(from)) {
    note(from, "not renamed", 0, "another program has replaced it while plexar wrote it");
    made = 0;
    return rp_displaced;
  }
  if (rename(from, to) != 0) {
    char what[96];
    std::snprintf(what, sizeof what, "cannot replace %s with %s", to, from);
    note(nullptr, what, errno);
    files_shared::note_result_in(from);
    return rp_not_replaced;
  }
  made = 0;
  // The new name is safe from a power cut only once the directory is synced.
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

void report_failure() {
  if (!failure.set) return;
  const char* why =
      failure.why != nullptr ? failure.why : std::strerror(static_cast<int>(failure.err));
  char line[512];
  int n = std::snprintf(line, sizeof line, "plexar: %s: %s%s\n", failure.what, why, failure.tail);
  if (n <= 0) return;
  std::fputs(line, stderr);
  std::fflush(stderr);
}
