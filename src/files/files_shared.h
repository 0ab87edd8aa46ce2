// What the two platform files behind files.h share: the run's first
// failure with a cause outside the program, which report_failure writes,
// and the names of the run's two files, to name them in it.
#ifndef PLEXAR_FILES_FILES_SHARED_H_
#define PLEXAR_FILES_FILES_SHARED_H_

namespace files_shared {

struct Failure {
  bool set;
  char what[160];     // "FILE: cannot OPERATION", or a whole sentence
  unsigned long err;  // the system's error code (errno or GetLastError),
                      // when why is null
  const char* why;    // the reason in words, when the system gave none
  char tail[64];      // what the user should know beyond the reason
};
extern Failure failure;

/// Keeps the failure, unless the run already has one: the first counts.
void note(const char* file, const char* op, unsigned long err, const char* why = nullptr);
/// Adds to the kept failure that the complete result is in the file from.
void note_result_in(const char* from);

/// Which of the run's files a descriptor is, to name it in a failure.
void name_host(int fd, const char* name);
void name_result(int fd, const char* name);
const char* host_name();
const char* name_of(int fd);
/// The descriptor is closed: it names nothing any more.
void forget(int fd);

}  // namespace files_shared

#endif  // PLEXAR_FILES_FILES_SHARED_H_
