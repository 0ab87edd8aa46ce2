// The console of plexar --ask on POSIX systems: the answers in the locale's
// encoding, taken into UTF-8. The terminal's rows are not asked for (that
// would take a reply from the terminal out of the user's typing), so the
// questions begin wherever the cursor is.

#include <unistd.h>

#include <cstdio>

#include "run/ask.h"

Answer ask_read_line(char* buf, std::size_t cap, std::size_t* n, bool* line_end) {
  return read_input_line(buf, cap, n, line_end);
}

// Arguments come in the locale's encoding, as the terminal shows them.
bool ask_write_arg(const char* s, std::size_t n) {
  return std::fwrite(s, 1, n, stdout) == n && std::fflush(stdout) == 0;
}

bool ask_input_echoed() { return isatty(STDIN_FILENO) == 1; }

void ask_begin() {}
void ask_end(int) {}
