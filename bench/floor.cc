// The I/O floor: writes BYTES bytes from memory with write(2) in 1 MiB
// pieces into a fresh file, syncs and closes it, as plexar does with its
// output. Prints the wall time in seconds. With "nosync" the file is only
// closed.
//
//   plexar_floor BYTES FILE [nosync]

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fputs("usage: plexar_floor BYTES FILE [nosync]\n", stderr);
    return 1;
  }
  long long left = std::atoll(argv[1]);
  static char buf[1 << 20];
  std::memset(buf, '5', sizeof buf);
  auto t0 = std::chrono::steady_clock::now();
  unlink(argv[2]);
  int fd = open(argv[2], O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return 1;
  while (left > 0) {
    size_t n = left < static_cast<long long>(sizeof buf) ? static_cast<size_t>(left) : sizeof buf;
    ssize_t w = write(fd, buf, n);
    if (w <= 0) return 1;
    left -= w;
  }
  bool sync = argc == 3;
  if ((sync && fsync(fd) != 0) || close(fd) != 0) return 1;
  std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
  std::printf("%.6f\n", d.count());
  unlink(argv[2]);
  return 0;
}
