// The system's file calls: the exchange files as the operating system has
// them, locked, opened, read, written, synced, replaced and removed, and the
// line on standard error that names a failure's cause. This is the
// program's one use of those calls, with one implementation per platform,
// chosen when the program is linked; this header is all the other modules
// see of it. It knows nothing of them: the run decides when each step
// happens and what a failure means for the exit status, the exchange
// format's reader and writer move the bytes.
//
// Every call that fails for a reason of the system's remembers the first
// such failure of the run (the file, the operation, the system's reason),
// and report_failure writes it as one line on standard error.
#ifndef PLEXAR_FILES_FILES_H_
#define PLEXAR_FILES_FILES_H_

#include <cstddef>
#include <cstdint>

/// Opens name for reading. Anything but a regular file is refused, without
/// blocking on it. *mode gets the file's permission bits. False when it
/// cannot be opened or is not a regular file.
bool open_input(const char* name, int* fd, unsigned* mode);

/// Brings the file's data to the disk and closes it; false when the sync
/// or the close failed.
bool finish_output(int fd);

/// Closes a file that is given up; the result does not matter any more.
void close_file(int fd);

/// Bytes read (0 at the end of the file), or -1 on failure; retried when
/// interrupted.
long sys_read(int fd, void* p, std::size_t n);
/// Bytes written (possibly fewer than n), or -1 on failure; retried when
/// interrupted.
long sys_write(int fd, const void* p, std::size_t n);
/// One run of bytes of a gathered write.
struct WriteSeg {
  const void* p;
  std::size_t n;
};
/// A gathered write takes at most this many runs.
constexpr int kWriteSegs = 64;
/// The n (1 to kWriteSegs) runs of v written one after the other as one
/// write: bytes written (possibly fewer than all), or -1 on failure;
/// retried when interrupted. Where the system has no such call, the runs
/// are written in turn, and a failure after some of them counts what was
/// written.
long sys_writev(int fd, const WriteSeg* v, int n);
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
/// False when it was not taken, also where the file system cannot lock at
/// all: two runs could not be kept apart.
bool lock_exchange();
/// Ends the run's hold on the exchange; the end of the process does the
/// same.
void unlock_exchange();

/// Opens the host's file for both passes, as open_input does, and takes
/// note of its identity and state.
bool open_host(const char* name, HostFile* h);
/// False when name, the result's, is the host's file itself (a hard link,
/// or the file a link named like the host's file points to).
bool check_apart(const char* name, const HostFile* h);
/// Goes back to the start of the host's file for the second pass.
bool rewind_host(const HostFile* h);

/// Creates the result file name afresh (a file left there by an earlier
/// run is removed first), with the host's permission bits (never setuid, setgid or sticky) and, where the
/// system allows it, its owner, group and extended attributes (ACLs among
/// them), or on Windows its attributes and security descriptor. Refused
/// as check_apart refuses, with nothing removed. False when there is no
/// result file.
bool create_result(const char* name, const HostFile* h, int* fd);

/// Whether the host's file still holds every byte that its second pass
/// read, as it read them: reads it again from its start, as far as the
/// second pass read it, in ranges that several threads read at once by
/// positioned reads of the file opened as h (never by its name), and
/// compares their digests. False, with the changed-file failure, when a
/// byte differs, the file now ends before them, or the second pass found
/// its end before or after the size it had when it was opened; false, with
/// the failure, when it cannot be read. The second pass must have read the
/// file through sys_read alone, in order, from its start (rewind_host) to
/// its end or to where the reader stopped. Every thread it starts has
/// ended when it returns.
bool check_host_bytes(const HostFile* h);

/// Whether name still refers to the file opened as h, with the same size
/// and times as then: false when another program has replaced it or
/// written to it, or when that cannot be told.
bool check_host(const char* name, const HostFile* h);

/// How a replacement ended.
enum Replaced {
  rp_done,          // to holds the result, safe from a power cut
  rp_not_synced,    // to holds the result, but the directory could not be
                    // synced
  rp_not_replaced,  // to is unchanged; the result may remain in from
  rp_displaced,     // from is no longer the file create_result made, but
                    // another program's, or gone: nothing renamed, to
                    // unchanged
};

/// Puts from in the place of to in one atomic step. Held files are waited
/// for a while on Windows.
Replaced replace_file(const char* from, const char* to);

/// Removes the result file made by create_result, if it is still there
/// under its name.
void remove_result();
/// Keeps the result file as it is, whatever ends the process from now on.
void keep_result();
/// Removes the result file if this run made it and has not yet put it in
/// place or decided to keep it. Safe in a signal handler (POSIX) and from
/// another thread (Windows).
void abandon_result();

/// When the body is rewritten by several threads, one thread reads the
/// host's file ahead of the writes, and a failed read must not count
/// before a failed write that comes first in the output. Between
/// hold_failures(true) and hold_failures(false), which the run calls while
/// no other thread runs, a failure on the host's file is held apart from
/// the run's; take_held_failure then makes the first one held the run's,
/// unless the run has one. A hold not taken is forgotten at the next.
void hold_failures(bool on);
void take_held_failure();

/// Writes the run's first failure with a system cause on standard error,
/// as "plexar: FILE: cannot OPERATION: REASON"; nothing when there was none.
void report_failure();

/// Notes that standard output could not take the text asked for (the usage
/// text, the version), for the system's reason of the write that failed
/// last: "standard output: cannot write: REASON", which report_failure
/// writes.
void note_stdout_failure();

#endif  // PLEXAR_FILES_FILES_H_
