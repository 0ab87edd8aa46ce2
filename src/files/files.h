// The exchange files as the operating system has them: locked, opened, read,
// written, synced, removed and replaced. This is the program's one use of
// the system's file calls, with one implementation per platform; the run
// decides when each step happens, the reader and the writer move the bytes.
//
// Every call that fails for a reason of the system's remembers the first
// such failure of the run (the file, the operation, the system's reason),
// and report_failure writes it as one line on standard error.
#ifndef PLEXAR_FILES_FILES_H_
#define PLEXAR_FILES_FILES_H_

#include <cstddef>
#include <cstdint>

#include "exchange/status.h"

/// Opens name for reading. Anything but a regular file is refused, without
/// blocking on it. *mode gets the file's permission bits.
Status open_input(const char* name, int* fd, unsigned* mode);

/// Creates name afresh for writing, never with wider permission bits than
/// mode and then with exactly those. A file left there by an earlier run
/// is removed first.
Status create_output(const char* name, unsigned mode, int* fd);

/// Brings the file's data to the disk and closes it.
Status finish_output(int fd);

/// Closes a file that is given up; the result does not matter any more.
void close_file(int fd);

/// Bytes read (0 at the end of the file), or -1 on failure; retried when
/// interrupted.
long sys_read(int fd, void* p, std::size_t n);
/// Bytes written (possibly fewer than n), or -1 on failure; retried when
/// interrupted.
long sys_write(int fd, const void* p, std::size_t n);
/// Asks the system to start bringing the n bytes written from offset on to
/// the disk, without waiting for them, so that the final sync waits only for
/// the rest. Only a hint: nothing where the system has no such call.
void start_writeback(int fd, long long offset, long long n);

// The run's own steps, in the order it takes them.

/// The host's file as the run found it when it opened it: what tells later
/// whether the name still refers to that file, unchanged, and what the
/// result takes over.
struct HostFile {
  int fd;
  uint64_t volume, index;  // the file's identity: device and inode, or
                           // volume serial number and file index
  int64_t size;
  int64_t written, changed;  // modification and change times, in the
                             // system's own units
  unsigned mode;             // permission bits, or file attributes
  unsigned owner, group;     // POSIX only
};

/// Begins a run: forgets the failure of an earlier run in this process and
/// takes the lock that lets one run at a time work on the exchange files of
/// the current directory. An earlier run's lock is waited for, up to 30 s.
/// Where the file system cannot lock at all, st_not_open: two runs could
/// not be kept apart.
Status lock_exchange();
/// Ends the run's hold on the exchange; the end of the process does the
/// same.
void unlock_exchange();

/// Opens the host's file for both passes, as open_input does, and takes
/// note of its identity and state.
Status open_host(const char* name, HostFile* h);
/// st_not_open when name, the result's, is the host's file itself (a hard
/// link, or the file a link named like the host's file points to).
Status check_apart(const char* name, const HostFile* h);
/// Goes back to the start of the host's file for the second pass.
Status rewind_host(const HostFile* h);

/// Creates the result file name afresh, as create_output does, with the
/// host's permission bits (never setuid, setgid or sticky) and, where the
/// system allows it, its owner, group and extended attributes (ACLs among
/// them), or on Windows its attributes and security descriptor. Refused
/// as check_apart refuses, with nothing removed.
Status create_result(const char* name, const HostFile* h, int* fd);

/// Whether name still refers to the file opened as h, with the same size
/// and times as then: st_not_read when another program has replaced it or
/// written to it.
Status check_host(const char* name, const HostFile* h);

/// Puts from in the place of to in one atomic step: st_ok once to holds the
/// result, safe from a power cut; st_not_synced when it holds the result
/// but the directory could not be synced; st_not_replaced when to is
/// unchanged (from may remain). Held files are waited for a while on
/// Windows.
Status replace_file(const char* from, const char* to);

/// Removes the result file made by create_result, if it is still there
/// under its name.
void remove_result();
/// Keeps the result file as it is, whatever ends the process from now on.
void keep_result();
/// Removes the result file if this run made it and has not yet put it in
/// place or decided to keep it. Safe in a signal handler (POSIX) and from
/// another thread (Windows).
void abandon_result();

/// Writes the run's first failure with a system cause on standard error,
/// as "plexar: FILE: cannot OPERATION: REASON"; nothing when there was none.
void report_failure();

#endif  // PLEXAR_FILES_FILES_H_
