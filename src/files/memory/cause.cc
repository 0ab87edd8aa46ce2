// The line that names a failure's cause, for the memory files: the C
// library's text for the error code, written on standard error and kept
// for the test.

#include <cstdio>

#include "files/files.h"
#include "files/memory/store.h"
#include "files/shared.h"

void report_failure() {
  char line[512];
  if (files_shared::cause_line(line, sizeof line) == 0) return;
  memory_store::add_cause_line(line);
  std::fputs(line, stderr);
  std::fflush(stderr);
}
