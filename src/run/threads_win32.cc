// The threads of the body rewrite on Windows: the processors of the
// process's affinity mask, and threads of the toolchain's POSIX threads
// library, which std::mutex and std::condition_variable are built on.
// Console events are handled on a thread that the system starts for them,
// whatever the others do.

#include <pthread.h>
#include <windows.h>

#include "run/threads.h"

namespace {

// What each thread runs. A thread is made by a call that fails with an
// error, never by an allocation that could end the program.
struct Start {
  void (*fn)(void*);
  void* arg;
};
Start starts[kMaxThreads];
pthread_t threads[kMaxThreads];

void* entry(void* arg) {
  Start* s = static_cast<Start*>(arg);
  thread_entry(s->fn, s->arg);
  return nullptr;
}

}  // namespace

int usable_cores() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    int n = 0;
    for (DWORD_PTR m = process; m != 0; m &= m - 1) n++;
    return n;
  }
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  return si.dwNumberOfProcessors > 0 ? static_cast<int>(si.dwNumberOfProcessors) : 1;
}

bool start_thread(int slot, void (*fn)(void*), void* arg) {
  starts[slot] = {fn, arg};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kThreadStack);
  bool ok = pthread_create(&threads[slot], &attr, entry, &starts[slot]) == 0;
  pthread_attr_destroy(&attr);
  return ok;
}

void join_thread(int slot) { pthread_join(threads[slot], nullptr); }
