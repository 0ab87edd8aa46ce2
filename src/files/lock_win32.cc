// The lock on the exchange on Windows: a mutex named after the current
// directory's identity, so that every path to the one directory meets the
// same mutex. The system lets go of it when the process ends.

#include <windows.h>

#include <cwchar>

#include "files/files.h"
#include "files/shared.h"
#include "files/win32.h"

using files_shared::note;

namespace {

HANDLE lock = nullptr;

// The mutex of the exchange in the directory id, under the names of scope:
// "Global" for the whole system, "Local" for the session.
HANDLE exchange_mutex(const wchar_t* scope, const Identity& id) {
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"%ls\\plexar-exchange-%08lx-%08lx%08lx",
                scope, static_cast<unsigned long>(id.volume), static_cast<unsigned long>(id.high),
                static_cast<unsigned long>(id.low));
  return CreateMutexW(nullptr, FALSE, name);
}

}  // namespace

bool lock_exchange() {
  files_shared::forget_failure();
  restart_held_wait();
  HANDLE d = CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (d == INVALID_HANDLE_VALUE) {
    note(".", "cannot open", GetLastError());
    return false;
  }
  Identity id;
  bool known = identity_of(d, &id);
  DWORD e = GetLastError();
  CloseHandle(d);
  if (!known) {
    note(".", "cannot lock", e);
    return false;
  }
  lock = exchange_mutex(L"Global", id);
  // A session that may not use the global names: the session's own.
  if (lock == nullptr) lock = exchange_mutex(L"Local", id);
  if (lock == nullptr) {
    note(".", "cannot lock", GetLastError());
    return false;
  }
  // A mutex left by a run that ended without letting go is abandoned, and
  // taken as free.
  DWORD w = WaitForSingleObject(lock, files_shared::kLockWaitMs);
  if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) return true;
  if (w == WAIT_TIMEOUT) {
    files_shared::note_lock_held();
  } else {
    note(".", "cannot lock", GetLastError());
  }
  CloseHandle(lock);
  lock = nullptr;
  return false;
}

void unlock_exchange() {
  if (lock == nullptr) return;
  ReleaseMutex(lock);
  CloseHandle(lock);
  lock = nullptr;
}
