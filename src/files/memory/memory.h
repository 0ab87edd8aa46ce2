// The file calls of files.h over files held in memory, for the unit tests
// and the fuzz targets: linked in place of a platform's implementation
// (the library plexarfiles_memory), never beside it. This header is what a
// test sees of it: it puts and gets files, lists what exists, and makes the
// Nth call of a kind fail, once or from then on, with a chosen error, as
// the system's call would.
//
// The files behave as a POSIX directory's: a name refers to a file, a file
// may have several names, a descriptor keeps its file when the name goes or
// is given to another. Error codes are errno values; the cause line gives
// them in the C library's words.
#ifndef PLEXAR_FILES_MEMORY_MEMORY_H_
#define PLEXAR_FILES_MEMORY_MEMORY_H_

#include <cstddef>
#include <string>
#include <vector>

/// A plain output file in memory, for the tests of the writer: name made
/// afresh (a file left there first removed) with the permission bits mode.
/// Counted as the calls remove, create and chmod. False, the failure noted,
/// when one of them fails.
bool create_output(const char* name, unsigned mode, int* fd);

namespace memory_files {

/// The kinds of call that can be made to fail, each counted on its own.
enum Call {
  mc_lock,      // taking the lock on the exchange
  mc_open,      // opening a file for reading (the host's file among them)
  mc_read,
  mc_seek,      // the host's file rewound for the second pass
  mc_check,     // the host's file looked at again before the replacement
  mc_remove,    // a stale file removed before its name is created afresh
  mc_create,
  mc_chmod,     // the new file given its permission bits
  mc_write,
  mc_sync,      // a written file brought to the disk
  mc_close,     // a written file closed
  mc_rename,    // the replacement
  mc_sync_dir,  // the directory synced after the replacement
  mc_read_at,   // a positioned read: the host's file read again before the
                // replacement
  mc_count,     // not a call: the number of kinds
};

/// The name of a kind, as "read".
const char* call_name(Call c);

/// No files, no descriptors open, no failure planned or seen, no lock
/// held, every count at 0, reads and writes unlimited.
void reset();

/// Makes name a new regular file holding bytes (a file of that name before
/// is replaced, as by a rename over it: descriptors open on it keep it).
void put(const char* name, const std::string& bytes, unsigned mode = 0644);
/// Writes bytes over the file name in place: the same file, with a new size
/// and new times. False when there is no such file.
bool overwrite(const char* name, const std::string& bytes);
/// Changes the bytes of the file name from offset on in place, without a
/// trace in its size or its times, as a writer through a shared mapping
/// whose page was already dirty can. False when there is no such file or
/// the bytes would not fit.
bool poke(const char* name, std::size_t offset, const std::string& bytes);
/// Makes name something that is not a regular file (a directory, a FIFO).
void put_special(const char* name);
/// Gives the file existing the second name name; false when existing does
/// not exist.
bool link(const char* existing, const char* name);
/// Removes the name; false when it did not exist.
bool remove(const char* name);

/// The bytes of the regular file name; false when there is none.
bool get(const char* name, std::string* bytes);
bool exists(const char* name);
/// The permission bits of name, or -1 when it does not exist.
int mode_of(const char* name);
/// Every name, in order.
std::vector<std::string> list();
/// Descriptors open now.
int open_descriptors();

/// The nth call of kind c from now on (1 for the next) fails with the error
/// err, and with from_then_on every later call of that kind too. One plan
/// per kind; a new one replaces the old.
void fail(Call c, int nth, int err, bool from_then_on = false);
/// Reads bring at most n bytes, writes take at most n (0: no limit), as
/// reads from a pipe and writes to a nearly full device may.
void limit_reads(std::size_t n);
void limit_writes(std::size_t n);
/// Another run holds the lock on the exchange: taking it fails at once, as
/// after the wait.
void hold_lock(bool held);
/// Runs fn right before the nth call of kind c from now on, as another
/// program acting at that moment would (fn may use put, overwrite and
/// the rest). One hook at a time; nullptr removes it.
void on_call(Call c, int nth, void (*fn)());

/// Whether a run of this process holds the lock on the exchange.
bool lock_taken();
/// How many calls of kind c have been made since the reset.
int calls(Call c);
/// The kind of the first call that failed as planned, or mc_count when none
/// has.
Call first_failed();
/// Every line report_failure has written since the reset, in order (each
/// with its line end).
const std::string& cause_lines();

}  // namespace memory_files

#endif  // PLEXAR_FILES_MEMORY_MEMORY_H_
