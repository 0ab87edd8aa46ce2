// The threads of the body rewrite on Windows: the processors of the
// process's affinity mask, threads of the C runtime, and a slim
// reader/writer lock with condition variables, which the system makes and
// uses without any memory of the program's. Console events are handled on
// a thread that the system starts for them, whatever the others do.

#include <process.h>
#include <windows.h>

#include "body/threads.h"

namespace {

// What each thread runs. A thread is made by a call that fails with an
// error, never by an allocation that could end the program.
struct Start {
  void (*fn)(void*);
  void* arg;
};
Start starts[kMaxThreads];
HANDLE threads[kMaxThreads];

unsigned __stdcall entry(void* arg) {
  Start* s = static_cast<Start*>(arg);
  thread_entry(s->fn, s->arg);
  return 0;
}

SRWLOCK lock = SRWLOCK_INIT;
CONDITION_VARIABLE signals[kSignals];  // zero: CONDITION_VARIABLE_INIT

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
  uintptr_t h = _beginthreadex(nullptr, kThreadStack, entry, &starts[slot],
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (h == 0) return false;
  threads[slot] = reinterpret_cast<HANDLE>(h);
  return true;
}

void join_thread(int slot) {
  WaitForSingleObject(threads[slot], INFINITE);
  CloseHandle(threads[slot]);
}

void lock_body() { AcquireSRWLockExclusive(&lock); }
void unlock_body() { ReleaseSRWLockExclusive(&lock); }
void wait_body(int s) { SleepConditionVariableSRW(&signals[s], &lock, INFINITE, 0); }
void raise_body(int s) { WakeConditionVariable(&signals[s]); }
void raise_body_all(int s) { WakeAllConditionVariable(&signals[s]); }
