// The threads of the body rewrite on POSIX systems: the processors of the
// process's affinity mask, and threads started with every signal blocked.

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <exception>

#include "run/threads.h"

int usable_cores() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
#endif
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

bool start_thread(std::thread* t, void (*fn)(void*), void* arg) {
  // The new thread inherits the mask: blocked while it is made, restored
  // here at once.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  bool ok = true;
  try {
    *t = std::thread(thread_entry, fn, arg);
  } catch (const std::exception&) {  // no thread, or no memory for its state
    ok = false;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}
