// What the POSIX files of the file calls share: the lock's open directory,
// the creation of a file open to nobody, the way from the host's name to
// its file, and the host's metadata as the result is given it.
#ifndef PLEXAR_FILES_POSIX_H_
#define PLEXAR_FILES_POSIX_H_

#include "files/files.h"
#include "files/shared.h"

// The lock on the exchange (lock_posix.cc).

/// The current directory, open and locked for the whole run, or -1 outside
/// a run; its fsync makes the new name of the result safe.
int locked_dir();

// Files made afresh (io_posix.cc).

/// Creates name afresh for writing, open to nobody: a stale file of that
/// name removed first, no permission bits, and none of the entries that a
/// directory's default access list would give it. False, the failure
/// noted, when it cannot be made so.
bool create_private(const char* name, int* fd);

// The way from the host's name to its file (links_posix.cc).

/// Follows host, relative to the current directory, as the open followed
/// it: every symbolic link, in every component of the way, relative to the
/// link's own directory, up to the system's limit on links. The current
/// directory is told by its identity (device and inode), wherever the way
/// comes back to it, and result is the name in it that the way must not
/// pass.
files_shared::Way way_of(const char* host, const char* result);

// The host's metadata on the result (metadata_posix.cc).

/// The permission bits the result is created with: the host's, never
/// setuid, setgid or sticky.
unsigned result_mode(const HostFile* h);
/// Removes the access list that a directory's default list gave the new
/// file fd; true when it has none now (also where the file system has no
/// lists).
bool drop_access_list(int fd);
/// Gives the result file fd, made by create_private, the host's owner and
/// group, then its access: its access list exactly, or its permission bits
/// (result_mode) where it has none; and then its other extended
/// attributes, as far as the user's rights and the file system allow. What
/// they refuse is left out, and that is no failure, but for the access:
/// when the host's list cannot be given, the result is left open to its
/// owner alone, never to more than the host's file. False, with errno,
/// when not even that can be done.
bool take_metadata(int fd, const HostFile* h);

#endif  // PLEXAR_FILES_POSIX_H_
