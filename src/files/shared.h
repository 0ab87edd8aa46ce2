// What every implementation behind files.h shares: the limits of the
// waits, the run's first failure with a cause outside the program (which
// report_failure writes), the failures whose words are the same on every
// platform, and the names of the run's two files, to name them in a
// failure.
#ifndef PLEXAR_FILES_SHARED_H_
#define PLEXAR_FILES_SHARED_H_

namespace files_shared {

// The limits.

/// How long a run waits for an earlier run to let go of the exchange.
constexpr int kLockWaitMs = 30000;
/// How long a run waits in all for files that another program holds for a
/// moment, where such a file cannot be opened, removed or replaced meanwhile
/// (Windows).
constexpr int kHeldWaitMs = 10000;

// The run's first failure.

struct Failure {
  bool set;
  char what[160];     // "FILE: cannot OPERATION", or a whole sentence
  unsigned long err;  // the system's error code (errno or GetLastError),
                      // when why is null
  const char* why;    // the reason in words, when the system gave none
  char tail[64];      // what the user should know beyond the reason
};
extern Failure failure;

/// A new run: no failure yet.
void forget_failure();
/// Keeps the failure, unless the run already has one: the first counts.
void note(const char* file, const char* op, unsigned long err, const char* why = nullptr);
/// Adds to the kept failure that the complete result is in the file from.
void note_result_in(const char* from);

// The failures that read alike on every platform, kept as note keeps them.

/// "NAME: cannot open: not a regular file"
void note_not_regular(const char* name);
/// "NAME: cannot create: it is HOST itself, under another name"
void note_same_file(const char* name);
/// ".: cannot lock: another run of plexar has held it for 30 s"
void note_lock_held();
/// "NAME: not replaced: another program has changed it since plexar opened
/// it"
void note_changed(const char* name);
/// "FROM: not renamed: another program has replaced it while plexar wrote
/// it"
void note_displaced(const char* from);
/// "cannot replace TO with FROM", for the system's error err.
void note_cannot_replace(const char* from, const char* to, unsigned long err);

// The run's two files.

/// Which of the run's files a descriptor is, to name it in a failure.
void name_host(int fd, const char* name);
void name_result(int fd, const char* name);
const char* host_name();
const char* name_of(int fd);
/// The descriptor is closed: it names nothing any more.
void forget(int fd);

}  // namespace files_shared

#endif  // PLEXAR_FILES_SHARED_H_
