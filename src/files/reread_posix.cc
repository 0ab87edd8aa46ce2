// The reading again of the host's file before the replacement on POSIX
// systems: positioned reads of its descriptor, which need no offset of
// their own and run side by side, and the threads of the readers, started
// with every signal blocked, leaving every signal's action as they found
// it, so that the signals' handlers run on the main thread alone.

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "files/shared.h"

namespace files_shared {

long read_at(intptr_t source, void* p, std::size_t n, uint64_t offset, unsigned long* err) {
  ssize_t r;
  do r = pread(static_cast<int>(source), p, n, static_cast<off_t>(offset));
  while (r < 0 && errno == EINTR);
  if (r < 0) *err = static_cast<unsigned long>(errno);
  return static_cast<long>(r);
}

namespace {

// A reader's thread needs a few kilobytes of stack.
constexpr std::size_t kReaderStack = 256 << 10;

struct Reader {
  CheckRanges* ranges;
  CheckReader* reader;
};
Reader helpers[kCheckReaders];
pthread_t threads[kCheckReaders];

void read_ranges(CheckRanges* c, CheckReader* r) {
  while (read_next_range(c, r, check_fd(c))) {
  }
}

extern "C" void* reader_entry(void* arg) {
#ifdef SYS_rt_sigprocmask
  // The C library unblocks its own signals (glibc: 32 and 33) in every
  // thread it starts, whatever the creator's mask: blocked again before
  // anything else.
  uint64_t every = ~uint64_t{0};
  syscall(SYS_rt_sigprocmask, SIG_BLOCK, &every, nullptr, sizeof every);
#endif
  Reader* h = static_cast<Reader*>(arg);
  read_ranges(h->ranges, h->reader);
  return nullptr;
}

// The C library's own signals below SIGRTMIN (glibc: 32 and 33), whose
// actions only the system call beneath sigaction reads and sets (Linux):
// the first thread started puts the C library's handler on 33, and the
// handler that the process set-up gave it is put back. The kernel's record
// of an action is taken and given whole, and only its first word, the
// handler, is read.
struct KernelAction {
  alignas(16) unsigned char bytes[64];
};
constexpr int kLibcSignalsMax = 8;
struct LibcActions {
  KernelAction act[kLibcSignalsMax];
  bool kept[kLibcSignalsMax];
};

#if defined(__SIGRTMIN) && defined(SYS_rt_sigaction)
bool kernel_action(int sig, const KernelAction* act, KernelAction* old) {
  return syscall(SYS_rt_sigaction, sig, act, old, sizeof(uint64_t)) == 0;
}

void keep_libc_actions(LibcActions* k) {
  void (*dfl)(int) = SIG_DFL;
  for (int n = 0; n < kLibcSignalsMax; n++) {
    const int sig = __SIGRTMIN + n;
    k->kept[n] = sig < SIGRTMIN && kernel_action(sig, nullptr, &k->act[n]) &&
                 std::memcmp(k->act[n].bytes, &dfl, sizeof dfl) != 0;
  }
}

void put_back_libc_actions(const LibcActions* k) {
  for (int n = 0; n < kLibcSignalsMax; n++)
    if (k->kept[n]) kernel_action(__SIGRTMIN + n, &k->act[n], nullptr);
}
#else
void keep_libc_actions(LibcActions*) {}
void put_back_libc_actions(const LibcActions*) {}
#endif

// Starts helpers[slot]'s thread, which inherits the mask: every signal
// blocked while it is made (the C library's own too, which its mask
// functions leave out), the caller's mask given back at once.
bool start_reader(int slot) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kReaderStack);
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
#ifdef SYS_rt_sigprocmask
  uint64_t every = ~uint64_t{0}, before = 0;
  syscall(SYS_rt_sigprocmask, SIG_BLOCK, &every, &before, sizeof every);
#endif
  LibcActions libc;
  keep_libc_actions(&libc);
  bool ok = pthread_create(&threads[slot], &attr, reader_entry, &helpers[slot]) == 0;
  put_back_libc_actions(&libc);
#ifdef SYS_rt_sigprocmask
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &before, nullptr, sizeof before);
#endif
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  pthread_attr_destroy(&attr);
  return ok;
}

}  // namespace

void run_readers(CheckRanges* c, CheckReader* r, int n) {
  int started = 1;
  for (; started < n; started++) {
    helpers[started] = {c, &r[started]};
    if (!start_reader(started)) break;
  }
  read_ranges(c, &r[0]);
  for (int k = 1; k < started; k++) pthread_join(threads[k], nullptr);
}

}  // namespace files_shared
