// The way from the host's name to the host's file on POSIX systems: every
// symbolic link followed as the open followed it, to tell whether the way
// passes through the result's name in the current directory.

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/posix.h"
#include "files/shared.h"

using files_shared::wy_apart;
using files_shared::wy_through;
using files_shared::wy_unknown;

namespace {

// The system's limit on the links of one path: Linux allows 40, and
// glibc's sysconf does not know it.
long link_limit() {
  long n = sysconf(_SC_SYMLOOP_MAX);
  return n > 0 ? n : 40;
}

bool same_entry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A directory open to look up names in, with its identity. O_PATH needs
// only the search permission that the open itself needed.
struct Dir {
  int fd;
  struct stat id;
};

bool enter(Dir* d, int at, const char* name) {
  int f = openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (f < 0) return false;
  if (fstat(f, &d->id) != 0) {
    close(f);
    return false;
  }
  if (d->fd >= 0) close(d->fd);
  d->fd = f;
  return true;
}

// The path still to follow: the host's name at first, then a link's
// target with the rest of the way behind it.
char way[2 * PATH_MAX + 2];
char target[PATH_MAX + 1];

// Follows the way from dir. wy_unknown with the system's reason in *err.
files_shared::Way follow(Dir* dir, const Dir& cwd, const char* result, int* err) {
  struct stat result_entry;
  bool has_result = fstatat(cwd.fd, result, &result_entry, AT_SYMLINK_NOFOLLOW) == 0;
  long links = 0, limit = link_limit();
  for (char* rest = way;;) {
    if (*rest == '/') {
      if (!enter(dir, AT_FDCWD, "/")) break;
      while (*rest == '/') rest++;
    }
    // The next name of the way; rest then points past it and its slashes.
    char* name = rest;
    while (*rest != '/' && *rest != '\0') rest++;
    bool last = *rest == '\0';
    if (!last) {
      *rest++ = '\0';
      while (*rest == '/') rest++;
      last = *rest == '\0';
    }
    if (*name == '\0' || std::strcmp(name, ".") == 0) {
      if (last) return wy_apart;
      continue;
    }
    if (std::strcmp(name, "..") == 0) {
      if (!enter(dir, dir->fd, "..")) break;
      if (last) return wy_apart;
      continue;
    }
    struct stat entry;
    if (fstatat(dir->fd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) break;
    // The result's name in the current directory, or the same entry under
    // another spelling (a file system that ignores case).
    if (same_entry(dir->id, cwd.id) &&
        (std::strcmp(name, result) == 0 || (has_result && same_entry(entry, result_entry))))
      return wy_through;
    if (S_ISLNK(entry.st_mode)) {
      if (++links > limit) {
        errno = ELOOP;
        break;
      }
      ssize_t n = readlinkat(dir->fd, name, target, sizeof target - 1);
      if (n < 0) break;
      // The target, then what was left of the way, in the link's own
      // directory.
      std::size_t len = static_cast<std::size_t>(n);
      std::size_t rest_len = std::strlen(rest);
      if (len + 1 + rest_len + 1 > sizeof way) {
        errno = ENAMETOOLONG;
        break;
      }
      std::memmove(way + len + 1, rest, rest_len + 1);
      std::memcpy(way, target, len);
      way[len] = last ? '\0' : '/';
      rest = way;
      continue;
    }
    if (last) return wy_apart;
    if (!enter(dir, dir->fd, name)) break;
  }
  *err = errno;
  return wy_unknown;
}

}  // namespace

files_shared::Way way_of(const char* host, const char* result) {
  Dir cwd = {-1, {}};
  Dir dir = {-1, {}};
  files_shared::Way w = wy_unknown;
  int err = ENAMETOOLONG;
  if (std::strlen(host) < sizeof way) {
    std::strcpy(way, host);
    if (enter(&cwd, AT_FDCWD, ".") && enter(&dir, AT_FDCWD, ".")) {
      w = follow(&dir, cwd, result, &err);
    } else {
      err = errno;
    }
  }
  // A way that no longer leads anywhere (another program has removed a
  // step, or made it loop) cannot lose the drawing by way of the result's
  // name: every step before the break was looked at.
  if (w == wy_unknown && (err == ENOENT || err == ENOTDIR || err == ELOOP)) w = wy_apart;
  if (w == wy_unknown) files_shared::note(host, "cannot follow its links", static_cast<unsigned long>(err));
  if (cwd.fd >= 0) close(cwd.fd);
  if (dir.fd >= 0) close(dir.fd);
  return w;
}
