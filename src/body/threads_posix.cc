// The threads of the body rewrite on POSIX systems: the processors of the
// process's affinity mask, and threads that leave every signal to the main
// thread (files/quiet_threads_posix.h).

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "body/threads.h"
#include "files/quiet_threads_posix.h"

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
  block_every_signal();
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
  return start_quiet_thread(&threads[slot], kThreadStack, entry, &starts[slot]);
}

void join_thread(int slot) { pthread_join(threads[slot], nullptr); }

void lock_body() { pthread_mutex_lock(&lock); }
void unlock_body() { pthread_mutex_unlock(&lock); }
void wait_body(int s) { pthread_cond_wait(&signals.c[s], &lock); }
void raise_body(int s) { pthread_cond_signal(&signals.c[s]); }
void raise_body_all(int s) { pthread_cond_broadcast(&signals.c[s]); }
