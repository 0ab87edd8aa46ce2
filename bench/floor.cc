// The I/O floors plexar is measured against: the same number of bytes
// written from memory, with no formatting at all.
//
//   plexar_floor BYTES DIR [nosync]
//
// The durable floor (the default) does what any program must do that keeps
// its result safe from a power cut, as plexar does: it writes BYTES bytes
// in 1 MiB pieces into a fresh file DIR/floor.tmp, fsyncs and closes it,
// renames it over DIR/floor.out and fsyncs DIR. With "nosync" it only
// writes and closes the file. Prints "WALL CPU": the seconds those steps
// took, and the process's user plus system CPU seconds. The file is removed
// afterwards.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double cpu_seconds() {
  struct rusage ru;
  if (getrusage(RUSAGE_SELF, &ru) != 0) return 0.0;
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

bool fail(const char* what) {
  std::perror(what);
  return false;
}

char buf[1 << 20];

bool write_floor(long long left, const std::string& dir, bool durable) {
  const std::string tmp = dir + "/floor.tmp", out = dir + "/floor.out";
  unlink(tmp.c_str());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return fail("open");
  while (left > 0) {
    size_t n = left < static_cast<long long>(sizeof buf) ? static_cast<size_t>(left) : sizeof buf;
    ssize_t w = write(fd, buf, n);
    if (w <= 0) return fail("write");
    left -= w;
  }
  if (durable && fsync(fd) != 0) return fail("fsync");
  if (close(fd) != 0) return fail("close");
  if (!durable) return true;
  if (rename(tmp.c_str(), out.c_str()) != 0) return fail("rename");
  int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (d < 0) return fail("open dir");
  if (fsync(d) != 0) return fail("fsync dir");
  return close(d) == 0 || fail("close dir");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "nosync") == 0)) {
    std::fputs("usage: plexar_floor BYTES DIR [nosync]\n", stderr);
    return 1;
  }
  const bool durable = argc == 3;
  const std::string dir = argv[2];
  std::memset(buf, '5', sizeof buf);
  const double cpu0 = cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  if (!write_floor(std::atoll(argv[1]), dir, durable)) return 1;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - t0;
  const double cpu = cpu_seconds() - cpu0;
  unlink((dir + (durable ? "/floor.out" : "/floor.tmp")).c_str());
  std::printf("%.6f %.6f\n", wall.count(), cpu);
  return 0;
}
