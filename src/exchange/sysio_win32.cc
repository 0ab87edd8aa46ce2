// Windows reads and writes, on the Win32 handle beneath the descriptor, so
// that no C runtime translation touches the bytes.

#include <io.h>
#include <windows.h>

#include "exchange/sysio.h"

namespace {

// One call moves at most this much; the callers loop over short counts.
constexpr std::size_t kChunk = std::size_t{1} << 30;

DWORD chunk(std::size_t n) { return static_cast<DWORD>(n < kChunk ? n : kChunk); }

}  // namespace

long sys_read(int fd, void* p, std::size_t n) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return -1;
  DWORD got = 0;
  if (!ReadFile(h, p, chunk(n), &got, nullptr)) {
    // The write end of a pipe was closed: the end of the data.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<long>(got);
}

long sys_write(int fd, const void* p, std::size_t n) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return -1;
  DWORD put = 0;
  if (!WriteFile(h, p, chunk(n), &put, nullptr)) return -1;
  return static_cast<long>(put);
}
