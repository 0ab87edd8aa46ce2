// Threads started with every signal blocked, leaving every signal's action
// as they found it (quiet_threads_posix.h).

#include "files/quiet_threads_posix.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

// The C library's own signals, between the classic ones and SIGRTMIN
// (glibc: 32 and 33), whose actions only the system call beneath sigaction
// reads and sets (Linux). The first pthread_create puts the C library's
// handler on 33, for set*id calls, which plexar makes none of; a handler
// that the process set-up gave it before is put back, so that the signal,
// sent by another program, ends the process as before. The kernel's record
// of an action is taken and given whole, its layout being the
// architecture's own, and only its first word, the handler, is read.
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

// The actions that are not the default one.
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

}  // namespace

bool start_quiet_thread(pthread_t* t, std::size_t stack, void* (*entry)(void*), void* arg) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, stack);
  // The new thread inherits the mask: blocked while it is made, restored
  // here at once.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
#ifdef SYS_rt_sigprocmask
  uint64_t every = ~uint64_t{0}, before = 0;
  syscall(SYS_rt_sigprocmask, SIG_BLOCK, &every, &before, sizeof every);
#endif
  LibcActions libc;
  keep_libc_actions(&libc);
  bool ok = pthread_create(t, &attr, entry, arg) == 0;
  put_back_libc_actions(&libc);
#ifdef SYS_rt_sigprocmask
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &before, nullptr, sizeof before);
#endif
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  pthread_attr_destroy(&attr);
  return ok;
}

void block_every_signal() {
#ifdef SYS_rt_sigprocmask
  uint64_t every = ~uint64_t{0};
  syscall(SYS_rt_sigprocmask, SIG_BLOCK, &every, nullptr, sizeof every);
#else
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
#endif
}
