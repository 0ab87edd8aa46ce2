// The reading again of the host's file before the replacement on Windows:
// positioned reads of the host's handle, and one reader, on the calling
// thread. The system carries out the reads of a handle opened for
// synchronous reading one at a time, whatever the threads, so readers side
// by side would each need a handle of their own, opened again from the
// host's (ReOpenFile: the same file, never one that has taken its name).
// Under Wine, where it was measured, starting five threads and their
// handles took longer than the six readers then saved on the 39 MB of the
// benchmark, and Windows itself cannot be timed here (speed.md): one
// reader reads every range, in order.

#include <windows.h>

#include "files/shared.h"
#include "files/win32.h"

namespace files_shared {

long read_at(intptr_t source, void* p, std::size_t n, uint64_t offset, unsigned long* err) {
  HANDLE h = reinterpret_cast<HANDLE>(source);
  // A seek, then a read: the same on Windows as a read given its offset,
  // which Wine carries out several times more slowly. One call moves at
  // most a range, far below what a DWORD counts.
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  DWORD got = 0;
  if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) ||
      !ReadFile(h, p, static_cast<DWORD>(n < kDigestRange ? n : kDigestRange), &got, nullptr)) {
    DWORD e = GetLastError();
    *err = e != 0 ? e : ERROR_READ_FAULT;
    return -1;
  }
  return static_cast<long>(got);
}

void run_readers(CheckRanges* c, CheckReader* r, int) {
  const intptr_t host = reinterpret_cast<intptr_t>(handle_of(check_fd(c)));
  while (read_next_range(c, &r[0], host)) {
  }
}

}  // namespace files_shared
