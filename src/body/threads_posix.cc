// The threads of the body rewrite on POSIX systems: the processors of the
// process's affinity mask, and threads started with every signal blocked,
// leaving every signal's action as they found it.

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "body/threads.h"

namespace {

// What each thread runs. A thread is made by the system call itself, which
// fails with an error, never by an allocation that could end the program.
struct Start {
  void (*fn)(void*);
  void* arg;
};
Start starts[kMaxThreads];
pthread_t threads[kMaxThreads];

// The lock and the signals: a mutex and condition variables, which the C
// library makes and uses without allocating.
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
struct Signals {
  pthread_cond_t c[kSignals];
  Signals() {
    for (pthread_cond_t& s : c) pthread_cond_init(&s, nullptr);
  }
};
Signals signals;

extern "C" void* entry(void* arg) {
  Start* s = static_cast<Start*>(arg);
  thread_entry(s->fn, s->arg);
  return nullptr;
}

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

int usable_cores() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
#endif
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

bool start_thread(int slot, void (*fn)(void*), void* arg) {
  starts[slot] = {fn, arg};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kThreadStack);
  // The new thread inherits the mask: blocked while it is made, restored
  // here at once. The C library's mask functions leave out the signals it
  // keeps for itself (glibc: 32 and 33), the system's call does not.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
#ifdef SYS_rt_sigprocmask
  uint64_t every = ~uint64_t{0}, before = 0;
  syscall(SYS_rt_sigprocmask, SIG_BLOCK, &every, &before, sizeof every);
#endif
  LibcActions libc;
  keep_libc_actions(&libc);
  bool ok = pthread_create(&threads[slot], &attr, entry, &starts[slot]) == 0;
  put_back_libc_actions(&libc);
#ifdef SYS_rt_sigprocmask
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &before, nullptr, sizeof before);
#endif
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  pthread_attr_destroy(&attr);
  return ok;
}

void join_thread(int slot) { pthread_join(threads[slot], nullptr); }

void lock_body() { pthread_mutex_lock(&lock); }
void unlock_body() { pthread_mutex_unlock(&lock); }
void wait_body(int s) { pthread_cond_wait(&signals.c[s], &lock); }
void raise_body(int s) { pthread_cond_signal(&signals.c[s]); }
void raise_body_all(int s) { pthread_cond_broadcast(&signals.c[s]); }
