// The exchange files on Windows. The files are opened as Win32 handles and
// carried as C runtime descriptors in binary mode, so that the runtime never
// adds or drops a CR or stops at a Ctrl-Z: the exchange module does both
// itself, as on every platform.
//
// Virus scanners, indexers and preview panes open a file that was just
// written for a moment. Opening the host's file, removing a stale temp.txt
// and the replacement therefore wait for a file held that way, with a short
// back-off, up to 10 s in all for the run.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "exchange/files.h"
#include "exchange/files_shared.h"

using files_shared::failure;
using files_shared::forget;
using files_shared::name_of;
using files_shared::note;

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


// How long the run may still wait for files that others hold.
constexpr ULONGLONG kHeldWaitMs = 10000;
ULONGLONG held_deadline = 0;

// A read-only file and a directory deny access for good; a file that
// another program holds only until it lets go.
bool denied_for_good(const wchar_t* name) {
  DWORD a = GetFileAttributesW(name);
  return a != INVALID_FILE_ATTRIBUTES &&
         (a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0;
}

// Whether a call on name that failed with err may succeed once another
// program lets go of the file, and there is time left to wait: then it
// waits a little and says so.
bool wait_for_holder(DWORD err, const wchar_t* name, DWORD* pause) {
  bool held = err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ||
              (err == ERROR_ACCESS_DENIED && !denied_for_good(name));
  if (!held) return false;
  ULONGLONG now = GetTickCount64();
  if (held_deadline == 0) held_deadline = now + kHeldWaitMs;
  if (now >= held_deadline) return false;
  ULONGLONG left = held_deadline - now;
  Sleep(static_cast<DWORD>(left < *pause ? left : *pause));
  if (*pause < 200) *pause *= 2;
  return true;
}

struct Identity {
  DWORD volume, high, low;
};

bool identity_of(HANDLE h, Identity* id) {
  BY_HANDLE_FILE_INFORMATION bi;
  if (!GetFileInformationByHandle(h, &bi)) return false;
  id->volume = bi.dwVolumeSerialNumber;
  id->high = bi.nFileIndexHigh;
  id->low = bi.nFileIndexLow;
  return true;
}

// The identity of what name itself is (a link, not what it points to).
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

// The lock on the exchange: a mutex named after the directory's identity,
// which the system lets go of when the process ends.
HANDLE lock = nullptr;

// The result file while it is this run's to remove: open (the handle can
// mark it for deletion) or closed (it goes by name, if still the same
// file). The console-control handler runs on a thread of its own, so the
// state changes, and the calls that change what it refers to, happen in
// the critical section.
enum Made { md_none, md_open, md_closed };
CRITICAL_SECTION guard;
INIT_ONCE guard_once = INIT_ONCE_STATIC_INIT;
Made made = md_none;
HANDLE made_handle = INVALID_HANDLE_VALUE;
Identity made_id;
wchar_t made_name[MAX_PATH];

BOOL CALLBACK init_guard(PINIT_ONCE, PVOID, PVOID*) {
  InitializeCriticalSection(&guard);
  return TRUE;
}

void enter() {
  InitOnceExecuteOnce(&guard_once, init_guard, nullptr, nullptr);
  EnterCriticalSection(&guard);
}
void leave() { LeaveCriticalSection(&guard); }

// Removes the closed result if it is still the file this run made.
void delete_made() {
  Identity id;
  if (identity_of_name(made_name, &id) && same_identity(id, made_id)) DeleteFileW(made_name);
}

// The host's security descriptor, as far as this run may read it.
char host_sd[65536];

// The attributes a new file can be given that the result takes over from
// the host's file; read-only follows after the replacement.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

Status open_regular(const char* name, HANDLE* out) {
  wchar_t w[MAX_PATH];
  if (!wide_name(name, w, MAX_PATH)) {
    note(name, "cannot open", ERROR_INVALID_NAME);
    return st_not_open;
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
        note(name, "cannot open", 0, "not a regular file");
      } else {
        note(name, "cannot open", e);
      }
      return st_not_open;
    }
  }
  // Only a file on a disk: no console, pipe or device such as NUL or COM1.
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    note(name, "cannot open", 0, "not a regular file");
    CloseHandle(h);
    return st_not_open;
  }
  *out = h;
  return st_ok;
}

// Removes a stale file of that name, waiting for a holder; a read-only one
// is made writable first, so that its attributes neither block the run nor
// carry over. A directory stays and fails the run.
Status remove_stale(const char* name, const wchar_t* w) {
  DWORD attr = GetFileAttributesW(w);
  if (attr == INVALID_FILE_ATTRIBUTES) return st_ok;
  if ((attr & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    note(name, "cannot remove", 0, "it is a directory");
    return st_not_open;
  }
  if ((attr & FILE_ATTRIBUTE_READONLY) != 0) SetFileAttributesW(w, FILE_ATTRIBUTE_NORMAL);
  DWORD pause = 10;
  while (!DeleteFileW(w)) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) break;
    if (!wait_for_holder(e, w, &pause)) {
      note(name, "cannot remove", e);
      return st_not_open;
    }
  }
  return st_ok;
}

Status create_new(const char* name, const wchar_t* w, DWORD access, DWORD attributes,
                  SECURITY_ATTRIBUTES* sa, HANDLE* out) {
  HANDLE h = CreateFileW(w, access, FILE_SHARE_READ, sa, CREATE_NEW, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    note(name, "cannot create", GetLastError());
    return st_not_open;
  }
  *out = h;
  return st_ok;
}

}  // namespace

Status open_input(const char* name, int* fd, unsigned* mode) {
  HANDLE h;
  Status st = open_regular(name, &h);
  if (st != st_ok) return st;
  if (!to_fd(h, _O_RDONLY, fd)) {
    note(name, "cannot open", ERROR_TOO_MANY_OPEN_FILES);
    return st_not_open;
  }
  *mode = 0;
  return st_ok;
}

Status create_output(const char* name, unsigned mode, int* fd) {
  (void)mode;
  wchar_t w[MAX_PATH];
  if (!wide_name(name, w, MAX_PATH)) {
    note(name, "cannot create", ERROR_INVALID_NAME);
    return st_not_open;
  }
  HANDLE h;
  Status st = remove_stale(name, w);
  if (st == st_ok) st = create_new(name, w, GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL, nullptr, &h);
  if (st != st_ok) return st;
  if (!to_fd(h, _O_WRONLY, fd)) {
    note(name, "cannot create", ERROR_TOO_MANY_OPEN_FILES);
    DeleteFileW(w);
    return st_not_open;
  }
  return st_ok;
}

Status finish_output(int fd) {
  const char* name = name_of(fd);
  bool ok = true;
  if (!FlushFileBuffers(handle_of(fd))) {
    note(name, "cannot sync", GetLastError());
    ok = false;
  }
  forget(fd);
  enter();
  bool was_made = made_handle != INVALID_HANDLE_VALUE && handle_of(fd) == made_handle;
  if (_close(fd) != 0) {
    note(name, "cannot close", GetLastError());
    ok = false;
  }
  if (was_made) {
    made_handle = INVALID_HANDLE_VALUE;
    if (made == md_open) made = md_closed;
  }
  leave();
  return ok ? st_ok : st_not_written;
}

void close_file(int fd) {
  if (fd < 0) return;
  forget(fd);
  enter();
  bool was_made = made_handle != INVALID_HANDLE_VALUE && handle_of(fd) == made_handle;
  _close(fd);
  if (was_made) {
    made_handle = INVALID_HANDLE_VALUE;
    if (made == md_open) made = md_closed;
  }
  leave();
}

// One call moves at most this much; the callers loop over short counts.
namespace {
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
    if (e == ERROR_BROKEN_PIPE) return 0;
    note(name_of(fd), "cannot read", e);
    return -1;
  }
  return static_cast<long>(got);
}

long sys_write(int fd, const void* p, std::size_t n) {
  HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return -1;
  DWORD put = 0;
  if (!WriteFile(h, p, chunk(n), &put, nullptr)) {
    note(name_of(fd), "cannot write", GetLastError());
    return -1;
  }
  return static_cast<long>(put);
}

void start_writeback(int, long long, long long) {}

Status lock_exchange() {
  failure.set = false;
  held_deadline = 0;
  // The directory's identity names the lock, so that every path to the one
  // directory meets the same mutex.
  HANDLE d = CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (d == INVALID_HANDLE_VALUE) {
    note(".", "cannot open", GetLastError());
    return st_not_open;
  }
  Identity id;
  bool known = identity_of(d, &id);
  DWORD e = GetLastError();
  CloseHandle(d);
  if (!known) {
    note(".", "cannot lock", e);
    return st_not_open;
  }
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"Global\\plexar-exchange-%08lx-%08lx%08lx",
                static_cast<unsigned long>(id.volume), static_cast<unsigned long>(id.high),
                static_cast<unsigned long>(id.low));
  lock = CreateMutexW(nullptr, FALSE, name);
  if (lock == nullptr) {
    // A session that may not use the global names: the session's own.
    std::swprintf(name, sizeof name / sizeof name[0], L"Local\\plexar-exchange-%08lx-%08lx%08lx",
                  static_cast<unsigned long>(id.volume), static_cast<unsigned long>(id.high),
                  static_cast<unsigned long>(id.low));
    lock = CreateMutexW(nullptr, FALSE, name);
  }
  if (lock == nullptr) {
    note(".", "cannot lock", GetLastError());
    return st_not_open;
  }
  // A mutex left by a run that ended without letting go is abandoned, and
  // taken as free.
  DWORD w = WaitForSingleObject(lock, 30000);
  if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) return st_ok;
  if (w == WAIT_TIMEOUT) {
    note(".", "cannot lock", 0, "another run of plexar has held it for 30 s");
  } else {
    note(".", "cannot lock", GetLastError());
  }
  CloseHandle(lock);
  lock = nullptr;
  return st_not_open;
}

void unlock_exchange() {
  if (lock == nullptr) return;
  ReleaseMutex(lock);
  CloseHandle(lock);
  lock = nullptr;
}

Status open_host(const char* name, HostFile* h) {
  HANDLE fh;
  Status st = open_regular(name, &fh);
  if (st != st_ok) return st;
  BY_HANDLE_FILE_INFORMATION bi;
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandle(fh, &bi) ||
      !GetFileInformationByHandleEx(fh, FileBasicInfo, &basic, sizeof basic)) {
    note(name, "cannot open", GetLastError());
    CloseHandle(fh);
    return st_not_open;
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
    return st_not_open;
  }
  files_shared::name_host(h->fd, name);
  return st_ok;
}

Status check_apart(const char* name, const HostFile* h) {
  wchar_t w[MAX_PATH];
  Identity id;
  if (wide_name(name, w, MAX_PATH) && identity_of_name(w, &id) && is_host(id, h)) {
    static char why[96];
    std::snprintf(why, sizeof why, "it is %s itself, under another name", files_shared::host_name());
    note(name, "cannot create", 0, why);
    return st_not_open;
  }
  return st_ok;
}

Status rewind_host(const HostFile* h) {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  if (!SetFilePointerEx(handle_of(h->fd), zero, nullptr, FILE_BEGIN)) {
    note(name_of(h->fd), "cannot seek", GetLastError());
    return st_not_read;
  }
  return st_ok;
}

Status create_result(const char* name, const HostFile* h, int* fd) {
  Status st = check_apart(name, h);
  if (st != st_ok) return st;
  wchar_t w[MAX_PATH];
  if (!wide_name(name, w, MAX_PATH)) {
    note(name, "cannot create", ERROR_INVALID_NAME);
    return st_not_open;
  }
  // The host's access control list from the start, so that the result is
  // never open to anyone the host's file is not. Its owner cannot be given
  // at the creation; it is tried afterwards.
  SECURITY_DESCRIPTOR sd;
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, FALSE};
  DWORD need = 0;
  HANDLE hh = handle_of(h->fd);
  if (GetKernelObjectSecurity(hh, DACL_SECURITY_INFORMATION, host_sd, sizeof host_sd, &need)) {
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision;
    if (GetSecurityDescriptorDacl(host_sd, &present, &dacl, &defaulted) && present &&
        GetSecurityDescriptorControl(host_sd, &control, &revision) &&
        InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
        SetSecurityDescriptorDacl(&sd, TRUE, dacl, FALSE)) {
      if ((control & SE_DACL_PROTECTED) != 0)
        SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
      sa.lpSecurityDescriptor = &sd;
    }
  }
  DWORD attributes = h->mode & kKeptAttributes;
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  if ((st = remove_stale(name, w)) != st_ok) return st;
  // DELETE, so that an interrupt can mark the open file for deletion.
  HANDLE out;
  enter();
  st = create_new(name, w, GENERIC_WRITE | DELETE, attributes,
                  sa.lpSecurityDescriptor != nullptr ? &sa : nullptr, &out);
  if (st == st_ok) {
    if (identity_of(out, &made_id)) {
      std::wcscpy(made_name, w);
      made_handle = out;
      made = md_open;
    } else {
      note(name, "cannot create", GetLastError());
      FILE_DISPOSITION_INFO del = {TRUE};
      SetFileInformationByHandle(out, FileDispositionInfo, &del, sizeof del);
      CloseHandle(out);
      st = st_not_open;
    }
  }
  leave();
  if (st != st_ok) return st;
  // The owner and group, where the user may give them (an administrator).
  if (GetKernelObjectSecurity(hh, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                              host_sd, sizeof host_sd, &need)) {
    HANDLE o = CreateFileW(w, WRITE_OWNER, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (o != INVALID_HANDLE_VALUE) {
      SetKernelObjectSecurity(o, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, host_sd);
      CloseHandle(o);
    }
  }
  if (!to_fd(out, _O_WRONLY, fd)) {
    note(name, "cannot create", ERROR_TOO_MANY_OPEN_FILES);
    enter();
    made = md_closed;
    made_handle = INVALID_HANDLE_VALUE;
    leave();
    return st_not_open;
  }
  files_shared::name_result(*fd, name);
  return st_ok;
}

Status check_host(const char* name, const HostFile* h) {
  HANDLE hh = handle_of(h->fd);
  BY_HANDLE_FILE_INFORMATION bi;
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandle(hh, &bi) ||
      !GetFileInformationByHandleEx(hh, FileBasicInfo, &basic, sizeof basic)) {
    note(name, "cannot check", GetLastError());
    return st_not_read;
  }
  wchar_t w[MAX_PATH];
  Identity id;
  int64_t size = static_cast<int64_t>(static_cast<uint64_t>(bi.nFileSizeHigh) << 32 | bi.nFileSizeLow);
  // The name as it is followed for reading: through a link, as at the open.
  HANDLE n = INVALID_HANDLE_VALUE;
  if (wide_name(name, w, MAX_PATH))
    n = CreateFileW(w, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  bool same = n != INVALID_HANDLE_VALUE && identity_of(n, &id) && is_host(id, h) &&
              size == h->size && basic.LastWriteTime.QuadPart == h->written &&
              basic.ChangeTime.QuadPart == h->changed;
  if (n != INVALID_HANDLE_VALUE) CloseHandle(n);
  if (!same) {
    note(name, "not replaced", 0, "another program has changed it since plexar opened it");
    return st_not_read;
  }
  return st_ok;
}

Status replace_file(const char* from, const char* to) {
  wchar_t wf[MAX_PATH], wt[MAX_PATH];
  char what[96];
  std::snprintf(what, sizeof what, "cannot replace %s with %s", to, from);
  if (!wide_name(from, wf, MAX_PATH) || !wide_name(to, wt, MAX_PATH)) {
    note(nullptr, what, ERROR_INVALID_NAME);
    return st_not_replaced;
  }
  // Another program may have put a file of its own in the place of the
  // result; that one is not this run's to rename.
  enter();
  Identity id;
  bool ours = made != md_closed || (identity_of_name(wf, &id) && same_identity(id, made_id));
  if (!ours) made = md_none;
  leave();
  if (!ours) {
    note(from, "not renamed", 0, "another program has replaced it while plexar wrote it");
    return st_not_written;
  }
  // A read-only file cannot be replaced on Windows. As on POSIX, where the
  // result takes over the permissions of the host's file, the attribute is
  // lifted for the replacement and put on the result.
  DWORD attr = GetFileAttributesW(wt);
  bool ro = attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY) != 0;
  if (ro && !SetFileAttributesW(wt, attr & ~DWORD{FILE_ATTRIBUTE_READONLY})) {
    note(nullptr, what, GetLastError());
    files_shared::note_result_in(from);
    return st_not_replaced;
  }
  // One step that either leaves to as it was or puts from in its place;
  // write-through returns only once the new name is on the disk. It fails
  // while another program holds to open without sharing its deletion: a
  // reader that lets go soon is waited for.
  DWORD pause = 10;
  for (;;) {
    enter();
    BOOL moved = MoveFileExW(wf, wt, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    DWORD e = GetLastError();
    if (moved) made = md_none;
    leave();
    if (moved) break;
    if (!wait_for_holder(e, wt, &pause)) {
      if (ro) SetFileAttributesW(wt, attr);
      note(nullptr, what, e);
      files_shared::note_result_in(from);
      return st_not_replaced;
    }
  }
  if (ro) {
    DWORD now = GetFileAttributesW(wt);
    if (now != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(wt, now | FILE_ATTRIBUTE_READONLY);
  }
  return st_ok;
}

void remove_result() {
  enter();
  if (made == md_closed) {
    // Just written, it may be held by a scanner for a moment.
    DWORD pause = 10;
    Identity id;
    while (identity_of_name(made_name, &id) && same_identity(id, made_id) &&
           !DeleteFileW(made_name)) {
      DWORD e = GetLastError();
      leave();
      bool again = wait_for_holder(e, made_name, &pause);
      enter();
      if (!again) break;
    }
  } else if (made == md_open && made_handle != INVALID_HANDLE_VALUE) {
    FILE_DISPOSITION_INFO del = {TRUE};
    SetFileInformationByHandle(made_handle, FileDispositionInfo, &del, sizeof del);
  }
  made = md_none;
  leave();
}

void keep_result() {
  enter();
  made = md_none;
  leave();
}

void abandon_result() {
  enter();
  if (made == md_open && made_handle != INVALID_HANDLE_VALUE) {
    // Marked for deletion, the file goes with its last handle, which is
    // closed here rather than left to the end of the process: the caller
    // may see the process end before the system has closed its handles.
    // Another thread may still be writing through it; it is about to end.
    FILE_DISPOSITION_INFO del = {TRUE};
    SetFileInformationByHandle(made_handle, FileDispositionInfo, &del, sizeof del);
    CloseHandle(made_handle);
    made_handle = INVALID_HANDLE_VALUE;
  } else if (made == md_closed) {
    delete_made();
  }
  made = md_none;
  // The critical section stays taken: the process is about to end, and no
  // other thread may put the result in place meanwhile.
}

void report_failure() {
  if (!failure.set) return;
  // The system's text for the error, in the user's language, without its
  // line end and final full stop (U+3002 in Japanese).
  wchar_t reason[512];
  if (failure.why != nullptr) {
    MultiByteToWideChar(CP_ACP, 0, failure.why, -1, reason, 512);
  } else {
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             failure.err, 0, reason, 512, nullptr);
    while (n > 0 && (reason[n - 1] == L'\r' || reason[n - 1] == L'\n' || reason[n - 1] == L' ' ||
                     reason[n - 1] == L'.' || reason[n - 1] == L'\x3002'))
      n--;
    if (n == 0) {
      n = static_cast<DWORD>(std::swprintf(reason, 512, L"error %lu",
                                           static_cast<unsigned long>(failure.err)));
    }
    reason[n] = L'\0';
  }
  wchar_t line[1024];
  int n = std::swprintf(line, 1024, L"plexar: %hs: %ls%hs\n", failure.what, reason, failure.tail);
  if (n <= 0) return;
  std::fflush(stderr);
  // A console shows the wide text as it is, whatever its code page; a file
  // or a pipe gets it in the ANSI code page, as Windows programs write text.
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode, put;
  if (err != INVALID_HANDLE_VALUE && err != nullptr && GetConsoleMode(err, &mode)) {
    WriteConsoleW(err, line, static_cast<DWORD>(n), &put, nullptr);
    return;
  }
  char bytes[2048];
  int k = WideCharToMultiByte(CP_ACP, 0, line, n, bytes, sizeof bytes, nullptr, nullptr);
  if (k > 0) {
    std::fwrite(bytes, 1, static_cast<std::size_t>(k), stderr);
    std::fflush(stderr);
  }
}
