// The line that names a failure's cause, on POSIX systems: the C
// library's text for errno.

#include <cerrno>
#include <cstdio>

#include "files/files.h"
#include "files/shared.h"

void note_stdout_failure() { files_shared::note("standard output", "cannot write", errno); }

void report_failure() {
  char line[512];
  if (files_shared::cause_line(line, sizeof line) == 0) return;
  std::fputs(line, stderr);
  std::fflush(stderr);
}
