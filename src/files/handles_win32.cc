// The Win32 side of the file calls that the other Windows files share: wide
// names, the handles beneath the runtime's descriptors, the wait for files
// that other programs hold for a moment, a file's identity, and the
// creation of a file afresh. It uses no other file of the file calls.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "files/files.h"
#include "files/shared.h"
#include "files/win32.h"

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

// Files made afresh.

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
