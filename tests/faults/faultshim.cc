// A fault injector loaded with LD_PRELOAD: it makes the Nth call of one
// kind fail, once or from then on, the way a full or failing disk does.
//
//   PLEXAR_FAULT=KIND:N:ERRNO:MODE   for example write:3:ENOSPC:always
//   PLEXAR_FAULT_LOG=FILE            each fault that fires appends a line
//                                    "KIND NAME" (NAME: the file concerned)
//
// KIND is open, read, write, short, fsync, close, rename or fchmod; ERRNO is
// ENOSPC or EIO; MODE is once or always. "short" makes the Nth write write
// only half of its bytes and report that; with "always" every later write
// then fails with ERRNO, as a disk that has just filled up does. MODE "lie"
// makes fsync from the Nth call on report success without syncing, like a
// disk that loses its cache, so that a power-cut test can show it would
// notice.
//
// Only the program's own files count: calls on file descriptors it did not
// open itself (standard output and error) pass through untouched, so the
// status line is no fault site. Opens and renames count by name.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Kind { k_none, k_open, k_read, k_write, k_short, k_fsync, k_close, k_rename, k_fchmod };

struct Plan {
  Kind kind;
  long n;        // the call that fails first, counted from 1
  int err;
  bool always;
  bool lie;      // fsync succeeds without syncing
  long seen;     // calls of the kind so far
  bool fired;
  bool loaded;
};
Plan plan;

constexpr int kFds = 1024;
char names[kFds][64];  // the name each tracked descriptor was opened with
bool tracked[kFds];

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using open_fn = int (*)(const char*, int, ...);
using openat_fn = int (*)(int, const char*, int, ...);
using read_fn = ssize_t (*)(int, void*, size_t);
using write_fn = ssize_t (*)(int, const void*, size_t);
using int_fn = int (*)(int);
using rename_fn = int (*)(const char*, const char*);
using renameat_fn = int (*)(int, const char*, int, const char*);
using renameat2_fn = int (*)(int, const char*, int, const char*, unsigned);
using fchmod_fn = int (*)(int, mode_t);

void load() {
  if (plan.loaded) return;
  plan.loaded = true;
  const char* rule = std::getenv("PLEXAR_FAULT");
  if (rule == nullptr) return;
  char kind[16] = "", err[16] = "", mode[16] = "";
  long n = 0;
  if (std::sscanf(rule, "%15[a-z]:%ld:%15[A-Z]:%15[a-z]", kind, &n, err, mode) != 4) return;
  static const struct { const char* name; Kind kind; } kinds[] = {
      {"open", k_open}, {"read", k_read}, {"write", k_write}, {"short", k_short},
      {"fsync", k_fsync}, {"close", k_close}, {"rename", k_rename}, {"fchmod", k_fchmod}};
  for (const auto& k : kinds)
    if (std::strcmp(kind, k.name) == 0) plan.kind = k.kind;
  plan.n = n;
  plan.err = std::strcmp(err, "EIO") == 0 ? EIO : ENOSPC;
  plan.lie = std::strcmp(mode, "lie") == 0;
  plan.always = plan.lie || std::strcmp(mode, "always") == 0;
}

void log_fault(const char* kind, const char* name) {
  const char* path = std::getenv("PLEXAR_FAULT_LOG");
  if (path == nullptr) return;
  char line[128];
  int len = std::snprintf(line, sizeof line, "%s %s\n", kind, name);
  if (len < 0) return;
  int fd = real<open_fn>("open")(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t w = real<write_fn>("write")(fd, line, static_cast<size_t>(len));
  (void)w;
  real<int_fn>("close")(fd);
}

// Counts one call of kind k; true when this one is to fail.
bool strike(Kind k) {
  load();
  if (plan.kind != k) return false;
  plan.seen++;
  if (plan.seen == plan.n || (plan.always && plan.seen > plan.n)) {
    plan.fired = true;
    return true;
  }
  return false;
}

bool ours(int fd) { return fd >= 0 && fd < kFds && tracked[fd]; }

const char* name_of(int fd) { return ours(fd) ? names[fd] : "?"; }

void track(int fd, const char* path) {
  if (fd < 0 || fd >= kFds) return;
  tracked[fd] = true;
  std::snprintf(names[fd], sizeof names[fd], "%s", path);
}

int fail(const char* kind, const char* name) {
  log_fault(kind, name);
  errno = plan.err;
  return -1;
}

int do_open(const char* fn, bool at, int dirfd, const char* path, int flags, mode_t mode) {
  if (strike(k_open)) return fail("open", path);
  int fd = at ? real<openat_fn>(fn)(dirfd, path, flags, mode)
              : real<open_fn>(fn)(path, flags, mode);
  track(fd, path);
  return fd;
}

mode_t mode_arg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t m = mode_arg(flags, ap);
  va_end(ap);
  return do_open("open", false, AT_FDCWD, path, flags, m);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t m = mode_arg(flags, ap);
  va_end(ap);
  return do_open("open64", false, AT_FDCWD, path, flags, m);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t m = mode_arg(flags, ap);
  va_end(ap);
  return do_open("openat", true, dirfd, path, flags, m);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t m = mode_arg(flags, ap);
  va_end(ap);
  return do_open("openat64", true, dirfd, path, flags, m);
}

// The forms that _FORTIFY_SOURCE puts in place of open.
int __open_2(const char* path, int flags) {
  return do_open("open", false, AT_FDCWD, path, flags, 0);
}

int __open64_2(const char* path, int flags) {
  return do_open("open64", false, AT_FDCWD, path, flags, 0);
}

ssize_t read(int fd, void* p, size_t n) {
  if (ours(fd) && strike(k_read)) return fail("read", name_of(fd));
  return real<read_fn>("read")(fd, p, n);
}

ssize_t write(int fd, const void* p, size_t n) {
  if (ours(fd)) {
    if (strike(k_write)) return fail("write", name_of(fd));
    load();
    if (plan.kind == k_short) {
      plan.seen++;
      if (plan.seen == plan.n && n >= 2) {
        plan.fired = true;
        log_fault("short", name_of(fd));
        return real<write_fn>("write")(fd, p, n / 2);
      }
      if (plan.always && plan.fired) return fail("write", name_of(fd));
    }
  }
  return real<write_fn>("write")(fd, p, n);
}

int fsync(int fd) {
  if (ours(fd) && strike(k_fsync)) {
    if (!plan.lie) return fail("fsync", name_of(fd));
    log_fault("lie", name_of(fd));
    return 0;
  }
  return real<int_fn>("fsync")(fd);
}

int fdatasync(int fd) {
  if (ours(fd) && strike(k_fsync)) {
    if (!plan.lie) return fail("fsync", name_of(fd));
    log_fault("lie", name_of(fd));
    return 0;
  }
  return real<int_fn>("fdatasync")(fd);
}

int close(int fd) {
  bool was = ours(fd);
  bool hit = was && strike(k_close);
  char name[64];
  std::snprintf(name, sizeof name, "%s", name_of(fd));
  if (was) tracked[fd] = false;
  // Like the kernel, a failed close still releases the descriptor.
  int r = real<int_fn>("close")(fd);
  if (hit) return fail("close", name);
  return r;
}

int fchmod(int fd, mode_t mode) {
  if (ours(fd) && strike(k_fchmod)) return fail("fchmod", name_of(fd));
  return real<fchmod_fn>("fchmod")(fd, mode);
}

int rename(const char* from, const char* to) {
  if (strike(k_rename)) return fail("rename", from);
  return real<rename_fn>("rename")(from, to);
}

int renameat(int fd1, const char* from, int fd2, const char* to) {
  if (strike(k_rename)) return fail("rename", from);
  return real<renameat_fn>("renameat")(fd1, from, fd2, to);
}

int renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags) {
  if (strike(k_rename)) return fail("rename", from);
  return real<renameat2_fn>("renameat2")(fd1, from, fd2, to, flags);
}

}  // extern "C"
