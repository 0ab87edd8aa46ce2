// Opening, syncing and replacing the exchange files: the operating system's
// part of the run, one implementation per platform.
#ifndef PLEXAR_RUN_FILES_H_
#define PLEXAR_RUN_FILES_H_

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

enum Replaced {
  rp_done,        // to now holds the result, safe from a power cut
  rp_failed,      // to is unchanged; from may remain
  rp_not_synced,  // to holds the result, but the directory sync failed
};

/// Puts from in the place of to in one atomic step.
Replaced replace_file(const char* from, const char* to);

#endif  // PLEXAR_RUN_FILES_H_
