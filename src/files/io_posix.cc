// The exchange files on POSIX systems: opened, created, read, written,
// synced and closed, and the host's file checked for changes.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "files/files.h"
#include "files/posix.h"
#include "files/shared.h"

using files_shared::forget;
using files_shared::name_of;
using files_shared::note;

namespace {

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
    files_shared::note_not_regular(name);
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

}  // namespace

bool open_input(const char* name, int* fd, unsigned* mode) {
  struct stat sb;
  if (!open_regular(name, fd, &sb)) return false;
  *mode = static_cast<unsigned>(sb.st_mode & 07777);
  return true;
}

bool create_private(const char* name, int* fd) {
  // A stale file (or a link in its place) goes first, so that it neither
  // blocks the run by its permissions nor lets the write land elsewhere.
  if (unlink(name) != 0 && errno != ENOENT) {
    // Where nothing may be removed (a read-only file system) the unlink
    // fails even when there is nothing to remove: then the creation below
    // names what stops the run.
    int e = errno;
    struct stat sb;
    if (lstat(name, &sb) == 0 || errno != ENOENT) {
      note(name, "cannot remove", e);
      return false;
    }
  }
  // Created open to nobody, and left so until its access is given whole:
  // never readable, not even for a moment, by anyone the final access does
  // not allow. (With a default list the umask does not apply, and the
  // list's entries are masked by the bits given at the creation: none.)
  int f = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0);
  if (f < 0) {
    note(name, "cannot create", errno);
    return false;
  }
  if (!drop_access_list(f)) {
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
  return files_shared::host_read(fd, p, static_cast<long>(r));
}

long sys_write(int fd, const void* p, std::size_t n) {
  ssize_t r;
  do r = write(fd, p, n); while (r < 0 && errno == EINTR);
  if (r < 0) note(name_of(fd), "cannot write", errno);
  if (r == 0 && n != 0) files_shared::note_wrote_nothing(name_of(fd));
  return static_cast<long>(r);
}

long sys_writev(int fd, const WriteSeg* v, int n) {
  struct iovec iov[kWriteSegs];
  for (int k = 0; k < n; k++) {
    iov[k].iov_base = const_cast<void*>(v[k].p);
    iov[k].iov_len = v[k].n;
  }
  ssize_t r;
  do r = writev(fd, iov, n); while (r < 0 && errno == EINTR);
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

// The host's file.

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
  files_shared::host_rewound();
  return true;
}

bool check_host(const char* name, const HostFile* h) {
  struct stat now_fd, now_name;
  if (fstat(h->fd, &now_fd) != 0) {
    note(name, "cannot check", errno);
    return false;
  }
  bool found = stat(name, &now_name) == 0;
  if (!found && errno != ENOENT && errno != ENOTDIR) {
    note(name, "cannot check", errno);
    return false;
  }
  HostFile now = *h;
  if (found) {
    now.volume = static_cast<uint64_t>(now_name.st_dev);
    now.index = static_cast<uint64_t>(now_name.st_ino);
  }
  now.size = static_cast<int64_t>(now_fd.st_size);
  now.written = ns_of(now_fd.st_mtim);
  now.changed = ns_of(now_fd.st_ctim);
  return files_shared::same_host(name, h, &now, found);
}
