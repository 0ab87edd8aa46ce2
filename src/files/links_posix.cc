// The way from the host's name to the host's file on POSIX systems: every
// symbolic link followed as the open followed it, to tell whether the way
// passes through the result's name in the current directory.

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// The path still to follow: the host's name at first, then a link's
// target with the rest of the way behind it.
char way[2 * PATH_MAX + 2];
char target[PATH_MAX + 1];

// The directory the walk has come to, as a path of directories that are
// no links, so that the system reads it as the walk does: "." at first,
// ".." after it where the walk goes above, "/" for the root. Taking a
// name off its end is then the same as its "..". No descriptor is used:
// a run short of them fails where it would fail anyway, at a file.
struct Dir {
  char path[PATH_MAX];
  std::size_t len;
};
Dir dir;
char entry_path[PATH_MAX];

// Where the way ended: the entry it came to last, and whether that is an
// entry of the current directory itself.
struct stat end;
bool end_here = false;

void dir_set(const char* p) {
  std::strcpy(dir.path, p);
  dir.len = std::strlen(p);
}

bool dir_add(const char* name) {
  std::size_t n = std::strlen(name);
  bool root = dir.len == 1 && dir.path[0] == '/';
  if (dir.len + (root ? 0 : 1) + n + 1 > sizeof dir.path) {
    errno = ENAMETOOLONG;
    return false;
  }
  if (!root) dir.path[dir.len++] = '/';
  std::memcpy(dir.path + dir.len, name, n + 1);
  dir.len += n;
  return true;
}

// The parent directory.
bool dir_up() {
  if (dir.len == 1 && dir.path[0] == '/') return true;
  const char* slash = std::strrchr(dir.path, '/');
  const char* last = slash != nullptr ? slash + 1 : dir.path;
  if (std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) return dir_add("..");
  // A name, always behind a slash: "./a", "/a", "../a".
  dir.len = static_cast<std::size_t>(slash - dir.path);
  if (dir.len == 0) dir.len = 1;  // "/a" up is "/"
  dir.path[dir.len] = '\0';
  return true;
}

// The entry name in the directory, as a path.
const char* entry(const char* name) {
  int n = std::snprintf(entry_path, sizeof entry_path, "%s/%s", dir.path, name);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof entry_path) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  return entry_path;
}

// Follows the way from the current directory. wy_unknown with the
// system's reason in errno.
files_shared::Way follow(const char* result) {
  struct stat cwd, result_entry, here;
  if (stat(".", &cwd) != 0) return wy_unknown;
  bool has_result = lstat(result, &result_entry) == 0;
  long links = 0, limit = link_limit();
  dir_set(".");
  if (stat(dir.path, &here) != 0) return wy_unknown;
  for (char* rest = way;;) {
    if (*rest == '/') {
      dir_set("/");
      if (stat(dir.path, &here) != 0) return wy_unknown;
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
      if (!dir_up() || stat(dir.path, &here) != 0) return wy_unknown;
      if (last) return wy_apart;
      continue;
    }
    const char* p = entry(name);
    struct stat sb;
    if (p == nullptr || lstat(p, &sb) != 0) return wy_unknown;
    // The result's name in the current directory, or the same entry under
    // another spelling (a file system that ignores case).
    if (same_entry(here, cwd) &&
        (std::strcmp(name, result) == 0 || (has_result && same_entry(sb, result_entry))))
      return wy_through;
    if (S_ISLNK(sb.st_mode)) {
      if (++links > limit) {
        errno = ELOOP;
        return wy_unknown;
      }
      ssize_t n = readlink(p, target, sizeof target - 1);
      if (n < 0) return wy_unknown;
      // The target, then what was left of the way, in the link's own
      // directory.
      std::size_t len = static_cast<std::size_t>(n);
      std::size_t rest_len = std::strlen(rest);
      if (len + 1 + rest_len + 1 > sizeof way) {
        errno = ENAMETOOLONG;
        return wy_unknown;
      }
      std::memmove(way + len + 1, rest, rest_len + 1);
      std::memcpy(way, target, len);
      way[len] = last ? '\0' : '/';
      rest = way;
      continue;
    }
    if (last) {
      end_here = same_entry(here, cwd);
      end = sb;
      return wy_apart;
    }
    if (!S_ISDIR(sb.st_mode)) {
      errno = ENOTDIR;
      return wy_unknown;
    }
    if (!dir_add(name)) return wy_unknown;
    here = sb;
  }
}

}  // namespace

files_shared::Way way_of(const char* host, const char* result) {
  end_here = false;
  files_shared::Way w = wy_unknown;
  int err = ENAMETOOLONG;
  if (std::strlen(host) < sizeof way) {
    std::strcpy(way, host);
    w = follow(result);
    err = errno;
  }
  // A way that no longer leads anywhere (another program has removed a
  // step, or made it loop) cannot lose the drawing by way of the result's
  // name: every step before the break was looked at.
  if (w == wy_unknown && (err == ENOENT || err == ENOTDIR || err == ELOOP)) w = wy_apart;
  if (w == wy_unknown)
    files_shared::note(host, "cannot follow its links", static_cast<unsigned long>(err));
  return w;
}

bool host_beside(const HostFile* h) {
  return end_here && static_cast<uint64_t>(end.st_dev) == h->volume &&
         static_cast<uint64_t>(end.st_ino) == h->index;
}
