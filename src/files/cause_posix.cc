// The line that names a failure's cause, on POSIX systems: the C
// library's text for errno.

#include <cstdio>

#include "files/files.h"
#include "files/shared.h"

void report_failure() {
  char line[512];
  if (files_shared::cause_line(line, sizeof line) == 0) return;
  std::fputs(line, stderr);
  std::fflush(stderr);
}
