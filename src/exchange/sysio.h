// Raw reads and writes of an open file descriptor, one implementation per
// platform. Both retry when interrupted and return what the system returned.
#ifndef PLEXAR_EXCHANGE_SYSIO_H_
#define PLEXAR_EXCHANGE_SYSIO_H_

#include <cstddef>

/// Bytes read (0 at the end of the file), or -1 on failure.
long sys_read(int fd, void* p, std::size_t n);
/// Bytes written (possibly fewer than n), or -1 on failure.
long sys_write(int fd, const void* p, std::size_t n);

#endif  // PLEXAR_EXCHANGE_SYSIO_H_
