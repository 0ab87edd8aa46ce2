// The I/O floors plexar is measured against: the input read, and the same
// number of bytes as plexar's output written from memory, with no
// formatting at all.
//
//   plexar_floor BYTES DIR [plain|writeback|beside|nosync] [INPUT]
//
// Each floor first reads INPUT, when given, to its end through a 256 KiB
// buffer (from the page cache, as plexar reads its input once the first
// pass has brought it in), then writes BYTES bytes in 1 MiB pieces into a
// fresh file DIR/floor.tmp:
//   - plain (the default) does what any program must do that keeps its
//     result safe from a power cut: it fsyncs and closes the file, renames
//     it over DIR/floor.out (which plexar's benchmark makes a copy of the
//     input beforehand, so that the floor replaces a file as plexar does)
//     and fsyncs DIR;
//   - writeback does the same, but as it writes it tells the system every
//     4 MiB to start writing the last 4 MiB back (sync_file_range with
//     SYNC_FILE_RANGE_WRITE, as plexar does on one thread), so that the
//     final fsync waits only for the tail;
//   - beside does the same as writeback, but a second thread tells the
//     system, while the first one only writes, as plexar's threaded writer
//     does: the cost of those calls (at a gigabyte, most of the CPU of
//     writeback) then overlaps the writing;
//   - nosync only writes and closes the file.
// No durable floor is the fastest at every size, so the benchmark takes
// the fastest of the three, run by run. Prints "WALL CPU": the seconds
// from the first read to the end, and the process's user plus system CPU
// seconds. The file written is left for the caller to remove: removing it
// takes as long as a part of the writing.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

enum Mode { plain, writeback, beside, nosync };

constexpr long long kWriteBack = 4 << 20;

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
char in[256 << 10];

bool read_input(const char* name) {
  int fd = open(name, O_RDONLY);
  if (fd < 0) return fail(name);
  for (;;) {
    ssize_t n = read(fd, in, sizeof in);
    if (n < 0) return fail("read");
    if (n == 0) break;
  }
  return close(fd) == 0 || fail("close input");
}

// What the writer has written and the second thread of beside has handed
// to the system, under one lock.
struct Progress {
  std::mutex lock;
  std::condition_variable due;
  long long written = 0, handed = 0;
  bool done = false;
  int failed = 0;  // the error of a call that failed
};

void hand_on(int fd, Progress* p) {
  std::unique_lock<std::mutex> hold(p->lock);
  for (;;) {
    p->due.wait(hold, [p] { return p->done || p->written - p->handed >= kWriteBack; });
    if (p->written - p->handed < kWriteBack) return;
    const long long from = p->handed, n = p->written - p->handed;
    p->handed = p->written;
    hold.unlock();
    const int err = sync_file_range(fd, from, n, SYNC_FILE_RANGE_WRITE) == 0 ? 0 : errno;
    hold.lock();
    if (err != 0) p->failed = err;
  }
}

// Ends the second thread of beside once the writing has ended; false if
// one of its calls failed.
bool finish(std::thread* helper, Progress* p) {
  {
    std::lock_guard<std::mutex> hold(p->lock);
    p->done = true;
    p->due.notify_one();
  }
  helper->join();
  if (p->failed != 0) errno = p->failed;
  return p->failed == 0;
}

bool write_floor(long long left, const std::string& dir, Mode mode) {
  const std::string tmp = dir + "/floor.tmp", out = dir + "/floor.out";
  unlink(tmp.c_str());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return fail("open");
  long long written = 0, handed = 0;
  Progress progress;
  std::thread helper;
  if (mode == beside) helper = std::thread(hand_on, fd, &progress);
  while (left > 0) {
    size_t n = left < static_cast<long long>(sizeof buf) ? static_cast<size_t>(left) : sizeof buf;
    ssize_t w = write(fd, buf, n);
    if (w <= 0) {
      if (mode == beside) finish(&helper, &progress);
      return fail("write");
    }
    left -= w;
    written += w;
    if (mode == writeback && written - handed >= kWriteBack) {
      if (sync_file_range(fd, handed, written - handed, SYNC_FILE_RANGE_WRITE) != 0)
        return fail("sync_file_range");
      handed = written;
    }
    if (mode == beside) {
      std::lock_guard<std::mutex> hold(progress.lock);
      progress.written = written;
      if (written - progress.handed >= kWriteBack) progress.due.notify_one();
    }
  }
  if (mode == beside && !finish(&helper, &progress)) return fail("sync_file_range");
  if (mode != nosync && fsync(fd) != 0) return fail("fsync");
  if (close(fd) != 0) return fail("close");
  if (mode == nosync) return true;
  if (rename(tmp.c_str(), out.c_str()) != 0) return fail("rename");
  int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (d < 0) return fail("open dir");
  if (fsync(d) != 0) return fail("fsync dir");
  return close(d) == 0 || fail("close dir");
}

}  // namespace

int main(int argc, char** argv) {
  Mode mode = plain;
  if (argc >= 4) {
    if (std::strcmp(argv[3], "plain") == 0) {
      mode = plain;
    } else if (std::strcmp(argv[3], "writeback") == 0) {
      mode = writeback;
    } else if (std::strcmp(argv[3], "beside") == 0) {
      mode = beside;
    } else if (std::strcmp(argv[3], "nosync") == 0) {
      mode = nosync;
    } else {
      argc = 0;
    }
  }
  if (argc < 3 || argc > 5) {
    std::fputs("usage: plexar_floor BYTES DIR [plain|writeback|beside|nosync] [INPUT]\n", stderr);
    return 1;
  }
  const std::string dir = argv[2];
  std::memset(buf, '5', sizeof buf);
  const double cpu0 = cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  if (argc == 5 && !read_input(argv[4])) return 1;
  if (!write_floor(std::atoll(argv[1]), dir, mode)) return 1;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - t0;
  const double cpu = cpu_seconds() - cpu0;
  std::printf("%.6f %.6f\n", wall.count(), cpu);
  return 0;
}
