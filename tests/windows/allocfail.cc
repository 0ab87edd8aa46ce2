// A test build of plexar.exe whose Nth allocation fails, for the
// allocation sweep under Wine. The product has no such switch: this
// program is plexar's own main behind a linker wrap of malloc, calloc and
// realloc (the C runtime DLL's own allocations are out of its reach).
//
//   plexar_allocfail N once|always LOG ARGS...
//
// The Nth allocation (once), or every one from the Nth on (always),
// returns null; each that does appends "alloc SIZE" to the file LOG.

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run/run.h"

extern "C" void* __real_malloc(std::size_t n);
extern "C" void* __real_calloc(std::size_t k, std::size_t n);
extern "C" void* __real_realloc(void* p, std::size_t n);

namespace {

long nth = 0;
bool always = false;
long seen = 0;
wchar_t log_name[MAX_PATH];

// Counts one allocation; true when it is to fail. Only system calls here.
bool fails(std::size_t n) {
  seen++;
  if (nth <= 0 || !(seen == nth || (always && seen > nth))) return false;
  char line[48];
  int len = std::snprintf(line, sizeof line, "alloc %llu\n", static_cast<unsigned long long>(n));
  HANDLE h = CreateFileW(log_name, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    DWORD put;
    if (len > 0) WriteFile(h, line, static_cast<DWORD>(len), &put, nullptr);
    CloseHandle(h);
  }
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" void* __wrap_malloc(std::size_t n) { return fails(n) ? nullptr : __real_malloc(n); }
extern "C" void* __wrap_calloc(std::size_t k, std::size_t n) {
  return fails(k * n) ? nullptr : __real_calloc(k, n);
}
extern "C" void* __wrap_realloc(void* p, std::size_t n) {
  return fails(n) ? nullptr : __real_realloc(p, n);
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: plexar_allocfail N once|always LOG ARGS...\n", stderr);
    return 2;
  }
  if (MultiByteToWideChar(CP_ACP, 0, argv[3], -1, log_name, MAX_PATH) <= 0) return 2;
  always = std::strcmp(argv[2], "always") == 0;
  process_setup();
  // Counted from here: what plexar itself does.
  seen = 0;
  nth = std::atol(argv[1]);
  argv[3] = argv[0];
  return plexar_main(argc - 3, argv + 3);
}
