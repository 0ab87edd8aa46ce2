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
/// Whether the way that way_of followed last ended at the file opened as
/// h, as an entry of the current directory itself (a name of it there, or
/// links that come back there). Only then do the users who may reach the
/// result, which is made there, include no one who could not reach the
/// host's file: elsewhere a directory on the way may have kept them out.
bool host_beside(const HostFile* h);

// The host's metadata on the result (metadata_posix.cc).

/// The permission bits the result is created with: the host's, never
/// setuid, setgid or sticky.
unsigned result_mode(const HostFile* h);
/// Removes the access list that a directory's default list gave the new
/// file fd; true when it has none now (also where the file system has no
/// lists).
bool drop_access_list(int fd);
/// Gives the result file fd, made by create_private, the host's owner and
/// group, as far as the user's rights and the file system allow, and
/// works out the access it is to have when it is complete (give_access):
/// the host's access list exactly, or its permission bits (result_mode)
/// where it has none. Where the host's group was not given, that access
/// gives the result's group nothing, and others no more than the host's
/// group had: the bits and the entries meant for the host's group do not
/// pass to another. Where the host's file is not beside the result
/// (host_beside), neither owner nor group is given and the access is its
/// owner's alone. Until give_access the file is open to its owner alone,
/// who may read and write it. Then its other extended attributes are
/// copied, what the rights and the file system refuse left out. False,
/// with errno, when the file cannot be made its owner's alone.
bool take_metadata(int fd, const HostFile* h);
/// Gives the result file fd, complete and synced, the access that
/// take_metadata worked out, in one call. When the host's list cannot be
/// given, the result is open to its owner alone, never to more than the
/// host's file. False, with errno, when not even that can be done.
bool give_access(int fd);

#endif  // PLEXAR_FILES_POSIX_H_
