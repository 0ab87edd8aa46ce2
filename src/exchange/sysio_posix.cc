// POSIX reads and writes.

#include <unistd.h>

#include <cerrno>

#include "exchange/sysio.h"

long sys_read(int fd, void* p, std::size_t n) {
  ssize_t r;
  // A signal that arrives before a byte is moved makes read fail with EINTR; only that failure is
  // retried.
  do r = read(fd, p, n); while (r < 0 && errno == EINTR);
  return static_cast<long>(r);
}

long sys_write(int fd, const void* p, std::size_t n) {
  ssize_t r;
  do r = write(fd, p, n); while (r < 0 && errno == EINTR);
  return static_cast<long>(r);
}
