// The exchange files on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "exchange/files.h"

Status open_input(const char* name, int* fd, unsigned* mode) {
  // Non-blocking, so that a FIFO with no writer cannot hold the run.
  int f = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (f < 0) return st_not_open;
  struct stat sb;
  if (fstat(f, &sb) != 0 || !S_ISREG(sb.st_mode)) {
    close(f);
    return st_not_open;
  }
  int fl = fcntl(f, F_GETFL);
  if (fl < 0 || fcntl(f, F_SETFL, fl & ~O_NONBLOCK) < 0) {
    close(f);
    return st_not_open;
  }
  *fd = f;
  *mode = static_cast<unsigned>(sb.st_mode & 07777);
  return st_ok;
}

Status create_output(const char* name, unsigned mode, int* fd) {
  // A stale file (or a link in its place) goes first, so that it neither
  // blocks the run by its permissions nor lets the write land elsewhere.
  if (unlink(name) != 0 && errno != ENOENT) return st_not_open;
  int f = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  if (f < 0) return st_not_open;
  if (fchmod(f, static_cast<mode_t>(mode)) != 0) {
    close(f);
    unlink(name);
    return st_not_open;
  }
  *fd = f;
  return st_ok;
}

Status finish_output(int fd) {
  bool ok = fsync(fd) == 0;
  // close is checked too: some file systems report a lost write only there.
  if (close(fd) != 0) ok = false;
  return ok ? st_ok : st_not_written;
}

void close_file(int fd) {
  if (fd >= 0) close(fd);
}

void remove_file(const char* name) { unlink(name); }

Status replace_file(const char* from, const char* to) {
  if (rename(from, to) != 0) return st_not_replaced;
  // The new name is safe from a power cut only once the directory is synced.
  int d = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return st_not_synced;
  bool ok = fsync(d) == 0;
  if (close(d) != 0) ok = false;
  return ok ? st_ok : st_not_synced;
}

long sys_read(int fd, void* p, std::size_t n) {
  ssize_t r;
  do r = read(fd, p, n); while (r < 0 && errno == EINTR);
  return static_cast<long>(r);
}

long sys_write(int fd, const void* p, std::size_t n) {
  ssize_t r;
  do r = write(fd, p, n); while (r < 0 && errno == EINTR);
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
