// What the Windows files of the file calls share: wide names and the
// handles beneath the descriptors, the wait for files that other programs
// hold, a file's identity, the creation of a file afresh, the result's
// handle as the close sees it, and the host's metadata as the result is
// given it.
#ifndef PLEXAR_FILES_WIN32_H_
#define PLEXAR_FILES_WIN32_H_

#include <windows.h>

#include "files/files.h"
#include "files/shared.h"

// Names and handles (handles_win32.cc).

/// The program's file names are ASCII; wide names keep the ANSI code page
/// out of the calls.
bool wide_name(const char* name, wchar_t* w, int cap);
/// The Win32 handle beneath a runtime descriptor.
HANDLE handle_of(int fd);
/// Hands h over to a runtime descriptor in binary mode, which then owns
/// it; on failure h is closed.
bool to_fd(HANDLE h, int flags, int* fd);

// Files held by other programs (handles_win32.cc). Virus scanners,
// indexers and preview panes open a file that was just written for a
// moment; the run waits for them, with a short back-off, up to 10 s in
// all.

/// A new run: its whole wait is still ahead.
void restart_held_wait();
/// Whether a call on name that failed with err may succeed once another
/// program lets go of the file, and there is time left to wait: then it
/// waits a little and says so. *pause starts at 10 ms and grows.
bool wait_for_holder(DWORD err, const wchar_t* name, DWORD* pause);

// A file's identity: volume serial number and file index (handles_win32.cc).

struct Identity {
  DWORD volume, high, low;
};
bool identity_of(HANDLE h, Identity* id);
/// The identity of what name itself is (a link, not what it points to).
bool identity_of_name(const wchar_t* name, Identity* id);
bool same_identity(const Identity& a, const Identity& b);
bool is_host(const Identity& id, const HostFile* h);

// Files made afresh (handles_win32.cc).

/// Removes a stale file of that name, waiting for a holder; a read-only one
/// is made writable first, so that its attributes neither block the run nor
/// carry over. A directory stays and fails the run.
bool remove_stale(const char* name, const wchar_t* w);
/// Creates w, which must not exist, shared for reading only.
bool create_new(const char* name, const wchar_t* w, DWORD access, DWORD attributes,
                SECURITY_ATTRIBUTES* sa, HANDLE* out);

// The way from the host's name to its file (links_win32.cc).

/// Follows host, relative to the current directory, as the system follows
/// it when it opens it: every symbolic link and junction, in every
/// component of the way, a relative link in its own directory, up to the
/// system's limit of 63. The current directory is told by its identity,
/// wherever the way comes back to it, and result is the name in it that
/// the way must not pass.
files_shared::Way way_of(const char* host, const char* result);
/// The way on from a link met in path, whose name begins at path[at]: its
/// target as the system stores it (relative to the link's directory, or
/// to the root of its volume when it begins with a backslash; an absolute
/// one in the system's own form, which is rewritten in place), then rest,
/// the components after the link, made a full path in out, which may be
/// path itself. 0, or the system's error code.
DWORD way_past_link(const wchar_t* path, std::size_t at, wchar_t* target, bool relative,
                    const wchar_t* rest, wchar_t* out, std::size_t cap);

// The result file (result_win32.cc).

/// Closes fd. When it is the result file's handle, the result is from then
/// on removed by its name. False, with the system's error code in *err,
/// when the close failed.
bool close_fd(int fd, DWORD* err);
/// WriteFile in the critical section that abandon_result takes and keeps:
/// once the console-control handler has abandoned the result, no thread
/// writes through the handle it closed, whose value may by then name
/// another object.
BOOL write_guarded(HANDLE h, const void* p, DWORD n, DWORD* put);

// The host's metadata on the result (metadata_win32.cc).

/// The attributes the result is created with: those of the host's file
/// that a new file can be given; read-only follows after the replacement.
DWORD result_attributes(const HostFile* h);
/// Sets sd up with the access control list of the host's file, open as
/// host, protected from the folder's inheritable entries, so that the
/// result is open to exactly those the host's file is open to; when the
/// host's list cannot be read, with a list that opens the result to its
/// owner alone. False when not even that can be made. sd points to a copy
/// of the list, which stays valid until the next call.
bool result_access(HANDLE host, SECURITY_DESCRIPTOR* sd);
/// Gives the file name the owner and group of the host's file, where the
/// user may give them (an administrator); nothing otherwise.
void take_owner(const wchar_t* name, HANDLE host);

#endif  // PLEXAR_FILES_WIN32_H_
