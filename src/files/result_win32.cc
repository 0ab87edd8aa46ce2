// The result file on Windows, from its creation beside the host's file to
// its move over it, or its removal. The console-control handler may remove
// it at any moment until then, from a thread of its own.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cwchar>

#include "files/files.h"
#include "files/shared.h"
#include "files/win32.h"

using files_shared::note;

namespace {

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

// The made file's handle is closed: from now on it goes by its name. In
// the critical section.
void made_handle_closed() {
  made_handle = INVALID_HANDLE_VALUE;
  if (made == md_open) made = md_closed;
}

// The file open as h goes when its last handle is closed.
void mark_for_deletion(HANDLE h) {
  FILE_DISPOSITION_INFO del = {TRUE};
  SetFileInformationByHandle(h, FileDispositionInfo, &del, sizeof del);
}

// Whether the closed result is still there under the name w.
bool still_made(const wchar_t* w) {
  Identity id;
  return identity_of_name(w, &id) && same_identity(id, made_id);
}

// Removes the closed result if it is still the file this run made.
void delete_made() {
  if (still_made(made_name)) DeleteFileW(made_name);
}

// Creates the result and notes it as this run's to remove, in one step
// that the console-control handler cannot come between. DELETE, so that
// an interrupt can mark the open file for deletion.
bool create_made(const char* name, const wchar_t* w, DWORD attributes, SECURITY_ATTRIBUTES* sa,
                 HANDLE* out) {
  enter();
  bool ok = create_new(name, w, GENERIC_WRITE | DELETE, attributes, sa, out);
  if (ok) {
    if (identity_of(*out, &made_id)) {
      std::wcscpy(made_name, w);
      made_handle = *out;
      made = md_open;
    } else {
      note(name, "cannot create", GetLastError());
      mark_for_deletion(*out);
      CloseHandle(*out);
      ok = false;
    }
  }
  leave();
  return ok;
}

}  // namespace

bool close_fd(int fd, DWORD* err) {
  enter();
  bool was_made = made_handle != INVALID_HANDLE_VALUE && handle_of(fd) == made_handle;
  bool ok = _close(fd) == 0;
  *err = GetLastError();
  if (was_made) made_handle_closed();
  leave();
  return ok;
}

BOOL write_guarded(HANDLE h, const void* p, DWORD n, DWORD* put) {
  enter();
  BOOL ok = WriteFile(h, p, n, put, nullptr);
  DWORD e = GetLastError();
  leave();
  SetLastError(e);
  return ok;
}

bool check_apart(const char* name, const HostFile* h) {
  wchar_t w[MAX_PATH];
  Identity id;
  bool itself = wide_name(name, w, MAX_PATH) && identity_of_name(w, &id) && is_host(id, h);
  return files_shared::keep_apart(name, itself, way_of);
}

bool create_result(const char* name, const HostFile* h, int* fd) {
  if (!check_apart(name, h)) return false;
  wchar_t w[MAX_PATH];
  if (!wide_name(name, w, MAX_PATH)) {
    note(name, "cannot create", ERROR_INVALID_NAME);
    return false;
  }
  // The host's access control list from the start; its owner cannot be
  // given at the creation, and is tried afterwards.
  HANDLE hh = handle_of(h->fd);
  SECURITY_DESCRIPTOR sd;
  SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
  if (!result_access(hh, &sd)) {
    note(name, "cannot set permissions", GetLastError());
    return false;
  }
  if (!remove_stale(name, w)) return false;
  HANDLE out;
  if (!create_made(name, w, result_attributes(h), &sa, &out)) return false;
  take_owner(w, hh);
  if (!to_fd(out, _O_WRONLY, fd)) {
    note(name, "cannot create", ERROR_TOO_MANY_OPEN_FILES);
    enter();
    made_handle_closed();
    leave();
    return false;
  }
  files_shared::name_result(*fd, name);
  return true;
}

Replaced replace_file(const char* from, const char* to) {
  wchar_t wf[MAX_PATH], wt[MAX_PATH];
  if (!wide_name(from, wf, MAX_PATH) || !wide_name(to, wt, MAX_PATH)) {
    files_shared::note_cannot_replace(from, to, ERROR_INVALID_NAME);
    return rp_not_replaced;
  }
  // Another program may have put a file of its own in the place of the
  // result, or removed it; a file of its own is not this run's to rename.
  enter();
  Identity id;
  bool ours = made != md_closed || (identity_of_name(wf, &id) && same_identity(id, made_id));
  if (!ours) made = md_none;
  leave();
  if (!ours) {
    bool removed = GetFileAttributesW(wf) == INVALID_FILE_ATTRIBUTES &&
                   GetLastError() == ERROR_FILE_NOT_FOUND;
    files_shared::note_displaced(from, removed);
    return rp_displaced;
  }
  // A read-only file cannot be replaced on Windows. As on POSIX, where the
  // result takes over the permissions of the host's file, the attribute is
  // lifted for the replacement and put on the result.
  DWORD attr = GetFileAttributesW(wt);
  bool ro = attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY) != 0;
  if (ro && !SetFileAttributesW(wt, attr & ~DWORD{FILE_ATTRIBUTE_READONLY})) {
    files_shared::note_cannot_replace(from, to, GetLastError());
    if (still_made(wf)) files_shared::note_result_in(from);
    return rp_not_replaced;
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
      files_shared::note_cannot_replace(from, to, e);
      // Not where the result went with its folder.
      if (still_made(wf)) files_shared::note_result_in(from);
      return rp_not_replaced;
    }
  }
  if (ro) {
    DWORD now = GetFileAttributesW(wt);
    if (now != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(wt, now | FILE_ATTRIBUTE_READONLY);
  }
  return rp_done;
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
    mark_for_deletion(made_handle);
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
    // Every write takes the critical section (write_guarded): one under way
    // has ended, and none comes after.
    mark_for_deletion(made_handle);
    CloseHandle(made_handle);
    made_handle = INVALID_HANDLE_VALUE;
  } else if (made == md_closed) {
    delete_made();
  }
  made = md_none;
  // The critical section stays taken: the process is about to end, and no
  // other thread may put the result in place meanwhile.
}
