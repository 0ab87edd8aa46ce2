// The exchange files as the operating system has them: opened, read,
// written, synced, removed and replaced. This is the program's one use of
// the system's file calls, with one implementation per platform; the run
// decides when each step happens, the reader and the writer move the bytes.
#ifndef PLEXAR_EXCHANGE_FILES_H_
#define PLEXAR_EXCHANGE_FILES_H_

#include <cstddef>

#include "exchange/exchange.h"

/// Opens name for reading. Anything but a regular file is refused, without
/// blocking on it. *mode gets the file's permission bits.
Status open_input(const char* name, int* fd, unsigned* mode);

/// Creates name afresh for writing, with the permission bits mode. A file
/// left there by an earlier run is removed first.
Status create_output(const char* name, unsigned mode, int* fd);

/// Brings the file's data to the disk and closes it.
Status finish_output(int fd);

/// Closes a file that is given up; the result does not matter any more.
void close_file(int fd);

/// Removes a file that is given up.
void remove_file(const char* name);

/// Puts from in the place of to in one atomic step: st_ok once to holds the
/// result, safe from a power cut; st_not_synced when it holds the result
/// but the directory could not be synced; st_not_replaced when to is
/// unchanged (from may remain).
Status replace_file(const char* from, const char* to);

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

#endif  // PLEXAR_EXCHANGE_FILES_H_
