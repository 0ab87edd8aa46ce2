// The reading again of the host's file before the replacement on Windows:
// positioned reads, and the threads of the readers. The system carries
// out the reads of a handle opened for synchronous reading one at a time,
// whatever the threads, so each thread reads through a handle of its own,
// opened again from the host's handle (ReOpenFile): the same file, never
// a file that has taken its name meanwhile, shared as the host's handle
// shares it.

#include <process.h>
#include <windows.h>

#include "files/shared.h"
#include "files/win32.h"

namespace files_shared {

namespace {

// One call moves at most a range, far below what a DWORD counts.
DWORD chunk(std::size_t n) { return static_cast<DWORD>(n < kDigestRange ? n : kDigestRange); }

}  // namespace

long read_at(intptr_t source, void* p, std::size_t n, uint64_t offset, unsigned long* err) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(source), p, chunk(n), &got, &at)) {
    DWORD e = GetLastError();
    // A synchronous read at or past the end says so as an error.
    if (e == ERROR_HANDLE_EOF) return 0;
    *err = e != 0 ? e : ERROR_READ_FAULT;
    return -1;
  }
  return static_cast<long>(got);
}

namespace {

// A reader's thread needs a few kilobytes of stack.
constexpr unsigned kReaderStack = 256 << 10;

struct Reader {
  CheckRanges* ranges;
  CheckReader* reader;
  HANDLE file;    // its own handle to the host's file
  HANDLE thread;
};
Reader helpers[kCheckReaders];

void read_ranges(CheckRanges* c, CheckReader* r, HANDLE file) {
  while (read_next_range(c, r, reinterpret_cast<intptr_t>(file))) {
  }
}

unsigned __stdcall reader_entry(void* arg) {
  Reader* h = static_cast<Reader*>(arg);
  read_ranges(h->ranges, h->reader, h->file);
  return 0;
}

bool start_reader(Reader* h, HANDLE host) {
  h->file = ReOpenFile(host, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
  if (h->file == INVALID_HANDLE_VALUE) return false;
  uintptr_t t = _beginthreadex(nullptr, kReaderStack, reader_entry, h,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (t == 0) {
    CloseHandle(h->file);
    return false;
  }
  h->thread = reinterpret_cast<HANDLE>(t);
  return true;
}

}  // namespace

void run_readers(CheckRanges* c, CheckReader* r, int n) {
  HANDLE host = handle_of(check_fd(c));
  int started = 1;
  for (; started < n; started++) {
    helpers[started].ranges = c;
    helpers[started].reader = &r[started];
    if (!start_reader(&helpers[started], host)) break;
  }
  read_ranges(c, &r[0], host);
  for (int k = 1; k < started; k++) {
    WaitForSingleObject(helpers[k].thread, INFINITE);
    CloseHandle(helpers[k].thread);
    CloseHandle(helpers[k].file);
  }
}

}  // namespace files_shared
