// The exchange files on Windows: opened, created, read, written, synced and
// closed, and the host's file checked for changes. The files are opened as
// Win32 handles and carried as C runtime descriptors in binary mode, so that
// the runtime never adds or drops a CR or stops at a Ctrl-Z: the exchange
// module does both itself, as on every platform.
//
// Opening the host's file, removing a stale temp.txt and the replacement
// wait for a file that another program holds for a moment.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "files/files.h"
#include "files/shared.h"
#include "files/win32.h"

using files_shared::forget;
using files_shared::name_of;
using files_shared::note;

// Names and handles.

bool wide_name(const char* name, wchar_t* w, int cap) {
  return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, w, cap) > 0;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

bool to_fd(HANDLE h, int flags, int* fd) {
  int f = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
  if (f < 0) {
    CloseHandle(h);
    return false;
  }
  *fd = f;
  return true;
}

// Files held by other programs.

namespace {

// How long the run may still wait for files that others hold.
ULONGLONG held_deadline = 0;

// A read-only file and a directory deny access for good; a file that
// another program holds only until it lets go.
bool denied_for_good(const wchar_t* name) {
  DWORD a = GetFileAttributesW(name);
  return a != INVALID_FILE_ATTRIBUTES &&
         (a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0;
}

}  // namespace

void restart_held_wait() { held_deadline = 0; }

bool wait_for_holder(DWORD err, const wchar_t* name, DWORD* pause) {
  bool held = err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ||
              (err == ERROR_ACCESS_DENIED && !denied_for_good(name));
  if (!held) return false;
  ULONGLONG now = GetTickCount64();
  if (held_deadline == 0) held_deadline = now + files_shared::kHeldWaitMs;
  if (now >= held_deadline) return false;
  ULONGLONG left = held_deadline - now;
  Sleep(static_cast<DWORD>(left < *pause ? left : *pause));
  if (*pause < 200) *pause *= 2;
  return true;
}

// A file's identity.

bool identity_of(HANDLE h, Identity* id) {
  BY_HANDLE_FILE_INFORMATION bi;
  if (!GetFileInformationByHandle(h, &bi)) return false;
  id->volume = bi.dwVolumeSerialNumber;
  id->high = bi.nFileIndexHigh;
  id->low = bi.nFileIndexLow;
  return true;
}

bool identity_of_name(const wchar_t* name, Identity* id) {
  HANDLE h = CreateFileW(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = identity_of(h, id);
  CloseHandle(h);
  return ok;
}

bool same_identity(const Identity& a, const Identity& b) {
  return a.volume == b.volume && a.high == b.high && a.low == b.low;
}

bool is_host(const Identity& id, const HostFile* h) {
  return id.volume == h->volume &&
         (static_cast<uint64_t>(id.high) << 32 | id.low) == h->index;
}

// Opening and creating.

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

bool remove_stale(const char* name, const wchar_t* w) {
  DWORD attr = GetFileAttributesW(w);
  if (attr == INVALID_FILE_ATTRIBUTES) return true;
  if ((attr & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    note(name, "cannot remove", 0, "it is a directory");
    return false;
  }
  if ((attr & FILE_ATTRIBUTE_READONLY) != 0) SetFileAttributesW(w, FILE_ATTRIBUTE_NORMAL);
  DWORD pause = 10;
  while (!DeleteFileW(w)) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) break;
    if (!wait_for_holder(e, w, &pause)) {
      note(name, "cannot remove", e);
      return false;
    }
  }
  return true;
}

bool remove_stale_name(const char* name, const wchar_t* w) {
  DWORD pause = 10;
  for (;;) {
    if (!remove_stale(name, w)) return false;
    DWORD a = GetFileAttributesW(w);
    DWORD e = GetLastError();
    if (a == INVALID_FILE_ATTRIBUTES && (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND))
      return true;
    // Deleted, but held open by a program that shares its deletion, which
    // keeps the name until it closes the file: waited for as a file held
    // open. (Or made again meanwhile: removed again.) When the wait is up,
    // the creation says what stops it.
    if (!wait_for_holder(ERROR_SHARING_VIOLATION, w, &pause)) return true;
  }
}

bool create_new(const char* name, const wchar_t* w, DWORD access, DWORD attributes,
                SECURITY_ATTRIBUTES* sa, HANDLE* out) {
  HANDLE h = CreateFileW(w, access, FILE_SHARE_READ, sa, CREATE_NEW, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    note(name, "cannot create", GetLastError());
    return false;
  }
  *out = h;
  return true;
}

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
