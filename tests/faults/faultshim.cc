// A fault injector loaded with LD_PRELOAD: it makes the Nth call of one
// kind fail, once or from then on, the way a full or failing disk does.
//
//   PLEXAR_FAULT=KIND:N:ERRNO:MODE   for example write:3:ENOSPC:always
//   PLEXAR_FAULT_LOG=FILE            each fault that fires appends a line
//                                    "KIND NAME ACCESS" (NAME: the file
//                                    concerned; ACCESS: "read" or "write",
//                                    how it was opened, for the calls on a
//                                    descriptor and for opens)
//
// KIND is open, read, write (write and writev), short, shortread, fsync,
// close, rename, fchmod, lseek, flock, fchown, xattr (setting an extended
// attribute) or alloc (malloc, calloc, realloc and the aligned forms; the
// call returns null); ERRNO is ENOSPC, EIO, ENOLCK, EOPNOTSUPP, EPERM or
// ENOMEM; MODE is once or always. A read is read, pread or pread64, on any
// thread. "short" makes the Nth write write only half of its bytes and
// report that; with "always" every later write then fails with ERRNO, as
// a disk that has just filled up does. "shortread" makes the Nth read
// (with "always", every read from the Nth on) read only half of the bytes
// asked for, at least one, as a read of a pipe or a network file may. MODE "lie"
// makes fsync from the Nth call on report success without syncing, like a
// disk that loses its cache, so that a power-cut test can show it would
// notice.
//
// Only the program's own files count: calls on file descriptors it did not
// open itself (standard output and error) pass through untouched, so the
// status line is no fault site. Opens and renames count by name.
// Allocations count from the moment the shim's constructor runs; their log
// line names the size asked for.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Kind {
  k_none, k_open, k_read, k_write, k_short, k_shortread, k_fsync, k_close, k_rename,
  k_fchmod, k_lseek, k_flock, k_fchown, k_xattr, k_alloc,
};

struct Plan {
  Kind kind;
  long n;        // the call that fails first, counted from 1
  int err;
  bool always;
  bool lie;      // fsync succeeds without syncing
  long seen;     // calls of the kind so far, counted atomically: the
                 // program reads on several threads at once
  bool fired;
  bool loaded;
};
Plan plan;

constexpr int kFds = 1024;
char names[kFds][72];  // the name each tracked descriptor was opened
                       // with, and how: "NAME read" or "NAME write"
bool tracked[kFds];

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using open_fn = int (*)(const char*, int, ...);
using openat_fn = int (*)(int, const char*, int, ...);
using read_fn = ssize_t (*)(int, void*, size_t);
using pread_fn = ssize_t (*)(int, void*, size_t, off_t);
using write_fn = ssize_t (*)(int, const void*, size_t);
using writev_fn = ssize_t (*)(int, const struct iovec*, int);
using int_fn = int (*)(int);
using rename_fn = int (*)(const char*, const char*);
using renameat_fn = int (*)(int, const char*, int, const char*);
using renameat2_fn = int (*)(int, const char*, int, const char*, unsigned);
using fchmod_fn = int (*)(int, mode_t);
using lseek_fn = off_t (*)(int, off_t, int);
using flock_fn = int (*)(int, int);
using fchown_fn = int (*)(int, uid_t, gid_t);
using fsetxattr_fn = int (*)(int, const char*, const void*, size_t, int);

void load() {
  if (plan.loaded) return;
  plan.loaded = true;
  const char* rule = std::getenv("PLEXAR_FAULT");
  if (rule == nullptr) return;
  char kind[16] = "", err[16] = "", mode[16] = "";
  long n = 0;
  if (std::sscanf(rule, "%15[a-z]:%ld:%15[A-Z]:%15[a-z]", kind, &n, err, mode) != 4) return;
  static const struct { const char* name; Kind kind; } kinds[] = {
      {"open", k_open},     {"read", k_read},     {"write", k_write},   {"short", k_short},
      {"shortread", k_shortread},
      {"fsync", k_fsync},   {"close", k_close},   {"rename", k_rename}, {"fchmod", k_fchmod},
      {"lseek", k_lseek},   {"flock", k_flock},   {"fchown", k_fchown}, {"xattr", k_xattr},
      {"alloc", k_alloc}};
  for (const auto& k : kinds)
    if (std::strcmp(kind, k.name) == 0) plan.kind = k.kind;
  plan.n = n;
  static const struct { const char* name; int err; } errs[] = {
      {"ENOSPC", ENOSPC}, {"EIO", EIO},     {"ENOLCK", ENOLCK},
      {"EOPNOTSUPP", EOPNOTSUPP}, {"EPERM", EPERM}, {"ENOMEM", ENOMEM}};
  plan.err = ENOSPC;
  for (const auto& e : errs)
    if (std::strcmp(err, e.name) == 0) plan.err = e.err;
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
  long seen = __atomic_add_fetch(&plan.seen, 1, __ATOMIC_RELAXED);
  if (seen == plan.n || (plan.always && seen > plan.n)) {
    __atomic_store_n(&plan.fired, true, __ATOMIC_RELAXED);
    return true;
  }
  return false;
}

bool ours(int fd) { return fd >= 0 && fd < kFds && tracked[fd]; }

const char* name_of(int fd) { return ours(fd) ? names[fd] : "?"; }

const char* access_of(int flags) { return (flags & O_ACCMODE) == O_RDONLY ? "read" : "write"; }

void track(int fd, const char* path, int flags) {
  if (fd < 0 || fd >= kFds) return;
  tracked[fd] = true;
  std::snprintf(names[fd], sizeof names[fd], "%.63s %s", path, access_of(flags));
}

int fail(const char* kind, const char* name) {
  log_fault(kind, name);
  errno = plan.err;
  return -1;
}

int do_open(const char* fn, bool at, int dirfd, const char* path, int flags, mode_t mode) {
  if (strike(k_open)) {
    char what[72];
    std::snprintf(what, sizeof what, "%.63s %s", path, access_of(flags));
    return fail("open", what);
  }
  int fd = at ? real<openat_fn>(fn)(dirfd, path, flags, mode)
              : real<open_fn>(fn)(path, flags, mode);
  track(fd, path, flags);
  return fd;
}

mode_t mode_arg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

// What a read of n bytes may ask for: half, at least one, when it is to
// be cut short.
size_t asked(int fd, size_t n) {
  if (n < 2 || !strike(k_shortread)) return n;
  log_fault("shortread", name_of(fd));
  return n / 2;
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
  return real<read_fn>("read")(fd, p, ours(fd) ? asked(fd, n) : n);
}

ssize_t pread(int fd, void* p, size_t n, off_t off) {
  if (ours(fd) && strike(k_read)) return fail("read", name_of(fd));
  return real<pread_fn>("pread")(fd, p, ours(fd) ? asked(fd, n) : n, off);
}

ssize_t pread64(int fd, void* p, size_t n, off_t off) {
  if (ours(fd) && strike(k_read)) return fail("read", name_of(fd));
  return real<pread_fn>("pread64")(fd, p, ours(fd) ? asked(fd, n) : n, off);
}

// What a write of n bytes does under the plan: -1 when it fails, the
// bytes it is to write when it is the short one, or n.
ssize_t plan_write(int fd, size_t n) {
  if (!ours(fd)) return static_cast<ssize_t>(n);
  if (strike(k_write)) return fail("write", name_of(fd));
  load();
  if (plan.kind == k_short) {
    plan.seen++;
    if (plan.seen == plan.n && n >= 2) {
      plan.fired = true;
      log_fault("short", name_of(fd));
      return static_cast<ssize_t>(n / 2);
    }
    if (plan.always && plan.fired) return fail("write", name_of(fd));
  }
  return static_cast<ssize_t>(n);
}

ssize_t write(int fd, const void* p, size_t n) {
  ssize_t k = plan_write(fd, n);
  if (k < 0) return k;
  return real<write_fn>("write")(fd, p, static_cast<size_t>(k));
}

// A gathered write counts as one write; a short one writes the first half
// of all its bytes.
ssize_t writev(int fd, const struct iovec* v, int n) {
  size_t total = 0;
  for (int i = 0; i < n; i++) total += v[i].iov_len;
  ssize_t k = plan_write(fd, total);
  if (k < 0) return k;
  if (static_cast<size_t>(k) == total) return real<writev_fn>("writev")(fd, v, n);
  struct iovec part[1024];
  int m = 0;
  for (size_t left = static_cast<size_t>(k); left > 0 && m < n && m < 1024; m++) {
    part[m] = v[m];
    if (part[m].iov_len > left) part[m].iov_len = left;
    left -= part[m].iov_len;
  }
  return real<writev_fn>("writev")(fd, part, m);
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
  char name[72];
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

off_t lseek(int fd, off_t off, int whence) {
  if (ours(fd) && strike(k_lseek)) return fail("lseek", name_of(fd));
  return real<lseek_fn>("lseek")(fd, off, whence);
}

off_t lseek64(int fd, off_t off, int whence) {
  if (ours(fd) && strike(k_lseek)) return fail("lseek", name_of(fd));
  return real<lseek_fn>("lseek64")(fd, off, whence);
}

int flock(int fd, int op) {
  // Only taking a lock can fail this way; letting it go cannot.
  if (ours(fd) && (op & LOCK_UN) == 0 && strike(k_flock)) return fail("flock", name_of(fd));
  return real<flock_fn>("flock")(fd, op);
}

int fchown(int fd, uid_t u, gid_t g) {
  if (ours(fd) && strike(k_fchown)) return fail("fchown", name_of(fd));
  return real<fchown_fn>("fchown")(fd, u, g);
}

int fsetxattr(int fd, const char* name, const void* v, size_t n, int flags) {
  if (ours(fd) && strike(k_xattr)) return fail("xattr", name_of(fd));
  return real<fsetxattr_fn>("fsetxattr")(fd, name, v, n, flags);
}

}  // extern "C"

// Allocations. dlsym may itself allocate and free while the real functions
// are being looked up; those few requests are served from a static arena,
// which is never freed.
namespace {

using malloc_fn = void* (*)(size_t);
using calloc_fn = void* (*)(size_t, size_t);
using realloc_fn = void* (*)(void*, size_t);
using free_fn = void (*)(void*);
using memalign_fn = void* (*)(size_t, size_t);
using posix_memalign_fn = int (*)(void**, size_t, size_t);

alignas(16) char arena[8192];
size_t arena_used = 0;
bool resolving = false;

bool in_arena(const void* p) {
  return p >= static_cast<const void*>(arena) && p < static_cast<const void*>(arena + sizeof arena);
}

void* arena_alloc(size_t n) {
  size_t at = (arena_used + 15) & ~size_t{15};
  if (n > sizeof arena - at) return nullptr;
  arena_used = at + n;
  return arena + at;  // static storage: already zero
}

template <typename F>
F resolve(F* slot, const char* name) {
  if (*slot == nullptr) {
    resolving = true;
    *slot = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    resolving = false;
  }
  return *slot;
}

malloc_fn real_malloc;
calloc_fn real_calloc;
realloc_fn real_realloc;
free_fn real_free;
memalign_fn real_memalign, real_aligned_alloc;
posix_memalign_fn real_posix_memalign;

// The rule is read once the C library is ready (a sanitizer's runtime
// allocates before that); allocations count from then on.
__attribute__((constructor)) void read_rule() { load(); }

// Counts one allocation of n bytes; true when it is to fail.
bool alloc_fails(size_t n) {
  if (resolving || !plan.loaded) return false;
  if (!strike(k_alloc)) return false;
  char what[32];
  std::snprintf(what, sizeof what, "%zu", n);
  log_fault("alloc", what);
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" {

void* malloc(size_t n) {
  if (resolving) return arena_alloc(n);
  malloc_fn f = resolve(&real_malloc, "malloc");
  if (alloc_fails(n)) return nullptr;
  return f(n);
}

void* calloc(size_t k, size_t n) {
  if (resolving) return arena_alloc(k * n);
  calloc_fn f = resolve(&real_calloc, "calloc");
  if (alloc_fails(k * n)) return nullptr;
  return f(k, n);
}

void* realloc(void* p, size_t n) {
  if (resolving) return arena_alloc(n);
  if (in_arena(p)) {
    void* q = malloc(n);
    if (q != nullptr) std::memcpy(q, p, n);
    return q;
  }
  realloc_fn f = resolve(&real_realloc, "realloc");
  if (alloc_fails(n)) return nullptr;
  return f(p, n);
}

void free(void* p) {
  if (p == nullptr || in_arena(p)) return;
  // What the loader frees while the real functions are being looked up is
  // left alone rather than looked up again.
  if (real_free == nullptr && resolving) return;
  resolve(&real_free, "free")(p);
}

void* memalign(size_t a, size_t n) {
  memalign_fn f = resolve(&real_memalign, "memalign");
  if (alloc_fails(n)) return nullptr;
  return f(a, n);
}

void* aligned_alloc(size_t a, size_t n) {
  memalign_fn f = resolve(&real_aligned_alloc, "aligned_alloc");
  if (alloc_fails(n)) return nullptr;
  return f(a, n);
}

int posix_memalign(void** p, size_t a, size_t n) {
  posix_memalign_fn f = resolve(&real_posix_memalign, "posix_memalign");
  if (alloc_fails(n)) return ENOMEM;
  return f(p, a, n);
}

}  // extern "C"
