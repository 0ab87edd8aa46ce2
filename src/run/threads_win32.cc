// The threads of the body rewrite on Windows: the processors of the
// process's affinity mask. Console events are handled on a thread that the
// system starts for them, whatever the others do.

#include <windows.h>

#include <exception>

#include "run/threads.h"

int usable_cores() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    int n = 0;
    for (DWORD_PTR m = process; m != 0; m &= m - 1) n++;
    return n;
  }
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

bool start_thread(std::thread* t, void (*fn)(void*), void* arg) {
  try {
    *t = std::thread(thread_entry, fn, arg);
  } catch (const std::exception&) {  // no thread, or no memory for its state
    return false;
  }
  return true;
}
