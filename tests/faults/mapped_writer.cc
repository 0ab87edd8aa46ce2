// A writer that changes a file through a shared mapping without a trace in
// its size or times, for the tests of the checks of what plexar read:
//
//   plexar_mapped_writer FILE FROM TO GO [FROM TO]...
//
// maps FILE shared and writes to each of its pages at once, so that they
// are dirty and writable before anyone else opens the file (those first
// writes are what set the file's times); prints "ready" and the file's size,
// modification and change times; waits until the file GO exists; then
// writes each TO over the first occurrence of its FROM (as many bytes)
// through the mapping, which no longer touches the times while the pages
// stay dirty; and prints the size and times again. Status 0 when it changed
// the bytes, 1 otherwise.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

void print_state(const char* when, int fd) {
  struct stat sb;
  if (fstat(fd, &sb) != 0) {
    std::perror("plexar_mapped_writer: fstat");
    return;
  }
  std::printf("%s %lld %lld.%09ld %lld.%09ld\n", when, static_cast<long long>(sb.st_size),
              static_cast<long long>(sb.st_mtim.tv_sec), sb.st_mtim.tv_nsec,
              static_cast<long long>(sb.st_ctim.tv_sec), sb.st_ctim.tv_nsec);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  bool usable = argc >= 5 && argc % 2 == 1;
  for (int k = 2; usable && k < argc; k += k == 2 ? 3 : 2)
    usable = std::strlen(argv[k]) == std::strlen(argv[k + 1]);
  if (!usable) {
    std::fputs("usage: plexar_mapped_writer FILE FROM TO GO [FROM TO]... (each FROM and its TO of "
               "one length)\n",
               stderr);
    return 2;
  }
  int fd = open(argv[1], O_RDWR);
  struct stat sb;
  if (fd < 0 || fstat(fd, &sb) != 0 || sb.st_size == 0) {
    std::perror("plexar_mapped_writer: open");
    return 1;
  }
  std::size_t size = static_cast<std::size_t>(sb.st_size);
  char* p = static_cast<char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  if (p == MAP_FAILED) {
    std::perror("plexar_mapped_writer: mmap");
    return 1;
  }
  // A byte of each page written over with itself: the pages are now dirty.
  std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  for (std::size_t off = 0; off < size; off += page) {
    volatile char* b = p + off;
    *b = *b;
  }
  print_state("ready", fd);
  struct timespec pause = {0, 2000000};
  while (access(argv[4], F_OK) != 0) nanosleep(&pause, nullptr);
  for (int k = 2; k < argc; k += k == 2 ? 3 : 2) {
    std::size_t n = std::strlen(argv[k]);
    char* at = static_cast<char*>(memmem(p, size, argv[k], n));
    if (at == nullptr) {
      std::fprintf(stderr, "plexar_mapped_writer: %s not in %s\n", argv[k], argv[1]);
      return 1;
    }
    std::memcpy(at, argv[k + 1], n);
  }
  print_state("changed", fd);
  munmap(p, size);
  close(fd);
  return 0;
}
