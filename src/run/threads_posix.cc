// The threads of the body rewrite on POSIX systems: the processors of the
// process's affinity mask, and threads started with every signal blocked.

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

#include "run/threads.h"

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
#ifdef SYS_rt_sigprocmask
  // The C library unblocks its cancellation signal (glibc: 32) in every
  // thread it starts, whatever the creator's mask: blocked again as the
  // thread's first step, so that its handler runs on the main thread alone.
  uint64_t every = ~uint64_t{0};
  syscall(SYS_rt_sigprocmask, SIG_BLOCK, &every, nullptr, sizeof every);
#endif
  Start* s = static_cast<Start*>(arg);
  thread_entry(s->fn, s->arg);
  return nullptr;
}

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
  bool ok = pthread_create(&threads[slot], &attr, entry, &starts[slot]) == 0;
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
