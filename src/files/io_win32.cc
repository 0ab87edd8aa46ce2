// The exchange files on Windows: opened, read, written, synced and closed,
// and the host's file checked for changes. The files are opened as
// Win32 handles and carried as C runtime descriptors in binary mode, so that
// the runtime never adds or drops a CR or stops at a Ctrl-Z: the exchange
// module does both itself, as on every platform.
//
// Opening the host's file waits for a file that another program holds for
// a moment (handles_win32.cc).

#include <fcntl.h>
#include <windows.h>

#include "files/files.h"
#include "files/shared.h"
#include "files/win32.h"

using files_shared::forget;
using files_shared::name_of;
using files_shared::note;

// Opening.

namespace {

bool open_regular(const char* name, HANDLE* out) {
  wchar_t w[MAX_PATH];
  if (!wide_name(name, w, MAX_PATH)) {
    note(name, "cannot open", ERROR_INVALID_NAME);
    return false;
  }
  // Others may go on reading and writing it; a directory cannot be opened
  // this way at all.
  HANDLE h;
  DWORD pause = 10;
  for (;;) {
    h = CreateFileW(w, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) break;
    DWORD e = GetLastError();
    if (!wait_for_holder(e, w, &pause)) {
      DWORD a = GetFileAttributesW(w);
      if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        files_shared::note_not_regular(name);
      } else {
        note(name, "cannot open", e);
      }
      return false;
    }
  }
  // Only a file on a disk: no console, pipe or device such as NUL or COM1.
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    files_shared::note_not_regular(name);
    CloseHandle(h);
    return false;
  }
  *out = h;
  return true;
}

}  // namespace

bool open_input(const char* name, int* fd, unsigned* mode) {
  HANDLE h;
  if (!open_regular(name, &h)) return false;
  if (!to_fd(h, _O_RDONLY, fd)) {
    note(name, "cannot open", ERROR_TOO_MANY_OPEN_FILES);
    return false;
  }
  *mode = 0;
  return true;
}

// Syncing and closing.

bool finish_output(int fd) {
  const char* name = name_of(fd);
  bool ok = true;
  if (!FlushFileBuffers(handle_of(fd))) {
    note(name, "cannot sync", GetLastError());
    ok = false;
  }
  forget(fd);
  DWORD e;
  if (!close_fd(fd, &e)) {
    note(name, "cannot close", e);
    ok = false;
  }
  return ok;
}

void close_file(int fd) {
  if (fd < 0) return;
  forget(fd);
  DWORD e;
  close_fd(fd, &e);
}

// Reading and writing.

namespace {

// One call moves at most this much; the callers loop over short counts.
constexpr std::size_t kChunk = std::size_t{1} << 30;
DWORD chunk(std::size_t n) { return static_cast<DWORD>(n < kChunk ? n : kChunk); }

}  // namespace

// Reads and writes go to the Win32 handle beneath the descriptor, so that
// no C runtime translation touches the bytes.
long sys_read(int fd, void* p, std::size_t n) {
  HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return -1;
  DWORD got = 0;
  if (!ReadFile(h, p, chunk(n), &got, nullptr)) {
    // The write end of a pipe was closed: the end of the data.
    DWORD e = GetLastError();
    if (e == ERROR_BROKEN_PIPE) return files_shared::host_read(fd, p, 0);
    note(name_of(fd), "cannot read", e);
    return -1;
  }
  return files_shared::host_read(fd, p, static_cast<long>(got));
}

long sys_write(int fd, const void* p, std::size_t n) {
  HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return -1;
  DWORD put = 0;
  if (!write_guarded(h, p, chunk(n), &put)) {
    note(name_of(fd), "cannot write", GetLastError());
    return -1;
  }
  if (put == 0 && n != 0) files_shared::note_wrote_nothing(name_of(fd));
  return static_cast<long>(put);
}

// Windows writes a gather list only to files without a cache; each run is
// written in turn.
long sys_writev(int fd, const WriteSeg* v, int n) {
  long total = 0;
  for (int k = 0; k < n; k++) {
    long put = sys_write(fd, v[k].p, v[k].n);
    if (put < 0) return total > 0 ? total : -1;
    total += put;
    if (static_cast<std::size_t>(put) < v[k].n) break;
  }
  return total;
}

void start_writeback(int, long long, long long) {}

// The host's file.

bool open_host(const char* name, HostFile* h) {
  HANDLE fh;
  if (!open_regular(name, &fh)) return false;
  BY_HANDLE_FILE_INFORMATION bi;
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandle(fh, &bi) ||
      !GetFileInformationByHandleEx(fh, FileBasicInfo, &basic, sizeof basic)) {
    note(name, "cannot open", GetLastError());
    CloseHandle(fh);
    return false;
  }
  h->volume = bi.dwVolumeSerialNumber;
  h->index = static_cast<uint64_t>(bi.nFileIndexHigh) << 32 | bi.nFileIndexLow;
  h->size = static_cast<int64_t>(static_cast<uint64_t>(bi.nFileSizeHigh) << 32 | bi.nFileSizeLow);
  h->written = basic.LastWriteTime.QuadPart;
  h->changed = basic.ChangeTime.QuadPart;
  h->mode = bi.dwFileAttributes;
  h->owner = h->group = 0;
  if (!to_fd(fh, _O_RDONLY, &h->fd)) {
    note(name, "cannot open", ERROR_TOO_MANY_OPEN_FILES);
    return false;
  }
  files_shared::name_host(h->fd, name);
  return true;
}

bool rewind_host(const HostFile* h) {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  if (!SetFilePointerEx(handle_of(h->fd), zero, nullptr, FILE_BEGIN)) {
    note(name_of(h->fd), "cannot seek", GetLastError());
    return false;
  }
  files_shared::host_rewound();
  return true;
}

bool check_host(const char* name, const HostFile* h) {
  HANDLE hh = handle_of(h->fd);
  BY_HANDLE_FILE_INFORMATION bi;
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandle(hh, &bi) ||
      !GetFileInformationByHandleEx(hh, FileBasicInfo, &basic, sizeof basic)) {
    note(name, "cannot check", GetLastError());
    return false;
  }
  HostFile now = *h;
  now.size = static_cast<int64_t>(static_cast<uint64_t>(bi.nFileSizeHigh) << 32 | bi.nFileSizeLow);
  now.written = basic.LastWriteTime.QuadPart;
  now.changed = basic.ChangeTime.QuadPart;
  // The name as it is followed for reading: through a link, as at the open.
  wchar_t w[MAX_PATH];
  if (!wide_name(name, w, MAX_PATH)) {
    note(name, "cannot check", ERROR_INVALID_NAME);
    return false;
  }
  HANDLE n = CreateFileW(w, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  bool found = n != INVALID_HANDLE_VALUE;
  if (!found) {
    DWORD e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) {
      note(name, "cannot check", e);
      return false;
    }
  } else {
    Identity id;
    bool known = identity_of(n, &id);
    DWORD e = GetLastError();
    CloseHandle(n);
    if (!known) {
      note(name, "cannot check", e);
      return false;
    }
    now.volume = id.volume;
    now.index = static_cast<uint64_t>(id.high) << 32 | id.low;
  }
  return files_shared::same_host(name, h, &now, found);
}
