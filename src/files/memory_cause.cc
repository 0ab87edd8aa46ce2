// The line that names a failure's cause, for the memory files: the C
// library's text for the error code, written on standard error and kept
// for the test.

#include <cstdio>
#include <cstring>

#include "files/files.h"
#include "files/memory_store.h"
#include "files/shared.h"

using files_shared::failure;

void report_failure() {
  if (!failure.set) return;
  const char* why =
      failure.why != nullptr ? failure.why : std::strerror(static_cast<int>(failure.err));
  char line[512];
  int n = std::snprintf(line, sizeof line, "plexar: %s: %s%s\n", failure.what, why, failure.tail);
  if (n <= 0) return;
  memory_store::add_cause_line(line);
  std::fputs(line, stderr);
  std::fflush(stderr);
}
