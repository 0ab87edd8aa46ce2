// The exchange files on Windows. The files are opened as Win32 handles and
// carried as C runtime descriptors in binary mode, so that the runtime never
// adds or drops a CR or stops at a Ctrl-Z: the exchange module does both
// itself, as on every platform.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "exchange/files.h"

namespace {

// The program's file names are ASCII; wide names keep the ANSI code page
// out of the calls.
bool wide_name(const char* name, wchar_t* w, int cap) {
  return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, w, cap) > 0;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Hands h over to a runtime descriptor, which then owns it.
bool to_fd(HANDLE h, int flags, int* fd) {
  int f = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
  if (f < 0) {
    CloseHandle(h);
    return false;
  }
  *fd = f;
  return true;
}

}  // namespace

Status open_input(const char* name, int* fd, unsigned* mode) {
  wchar_t w[MAX_PATH];
  if (!wide_name(name, w, MAX_PATH)) return st_not_open;
  // Others may go on reading and writing it; a directory cannot be opened
  // this way at all.
  HANDLE h = CreateFileW(w, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return st_not_open;
  // Only a file on a disk: no console, pipe or device such as NUL or COM1.
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(h);
    return st_not_open;
  }
  if (!to_fd(h, _O_RDONLY, fd)) return st_not_open;
  // There are no permission bits to carry over: temp.txt is made with
  // normal attributes, and replace_file keeps a read-only jwc_temp.txt so.
  *mode = 0;
  return st_ok;
}

Status create_output(const char* name, unsigned mode, int* fd) {
  (void)mode;
  wchar_t w[MAX_PATH];
  if (!wide_name(name, w, MAX_PATH)) return st_not_open;
  // A stale file goes first, so that its attributes (read-only, hidden)
  // neither block the run nor carry over. A directory stays and fails the
  // run.
  DWORD attr = GetFileAttributesW(w);
  if (attr != INVALID_FILE_ATTRIBUTES) {
    if ((attr & FILE_ATTRIBUTE_DIRECTORY) != 0) return st_not_open;
    if ((attr & FILE_ATTRIBUTE_READONLY) != 0) SetFileAttributesW(w, FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(w) && GetLastError() != ERROR_FILE_NOT_FOUND) return st_not_open;
  }
  HANDLE h = CreateFileW(w, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return st_not_open;
  if (!to_fd(h, _O_WRONLY, fd)) {
    DeleteFileW(w);
    return st_not_open;
  }
  return st_ok;
}

Status finish_output(int fd) {
  bool ok = FlushFileBuffers(handle_of(fd)) != 0;
  if (_close(fd) != 0) ok = false;
  return ok ? st_ok : st_not_written;
}

void close_file(int fd) {
  if (fd >= 0) _close(fd);
}

void remove_file(const char* name) {
  wchar_t w[MAX_PATH];
  if (wide_name(name, w, MAX_PATH)) DeleteFileW(w);
}

Status replace_file(const char* from, const char* to) {
  wchar_t wf[MAX_PATH], wt[MAX_PATH];
  if (!wide_name(from, wf, MAX_PATH) || !wide_name(to, wt, MAX_PATH)) return st_not_replaced;
  // A read-only file cannot be replaced on Windows. As on POSIX, where the
  // result takes over the permissions of the host's file, the attribute is
  // lifted for the replacement and put on the result.
  DWORD attr = GetFileAttributesW(wt);
  bool ro = attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY) != 0;
  if (ro && !SetFileAttributesW(wt, attr & ~DWORD{FILE_ATTRIBUTE_READONLY})) return st_not_replaced;
  // One step that either leaves to as it was or puts from in its place;
  // write-through returns only once the new name is on the disk. It fails
  // while another program holds to open without sharing its deletion.
  if (!MoveFileExW(wf, wt, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    if (ro) SetFileAttributesW(wt, attr);
    return st_not_replaced;
  }
  if (ro) SetFileAttributesW(wt, FILE_ATTRIBUTE_READONLY);
  return st_ok;
}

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
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<long>(got);
}

long sys_write(int fd, const void* p, std::size_t n) {
  HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return -1;
  DWORD put = 0;
  if (!WriteFile(h, p, chunk(n), &put, nullptr)) return -1;
  return static_cast<long>(put);
}

void start_writeback(int, long long, long long) {}
