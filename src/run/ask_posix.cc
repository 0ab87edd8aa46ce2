// The console of plexar --ask on POSIX systems: the language from the
// locale's name, and the texts in UTF-8, or in Shift-JIS on a Shift-JIS
// locale, as the status line has them. The program's table of JIS X 0208
// turns the UTF-8 texts into Shift-JIS: it has every character a Japanese
// text needs, so a text can change without a table of its own to keep in
// step.

#include <errno.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/sjis.h"
#include "run/ask.h"

namespace {

// Set once a write has failed: the texts are given up.
bool broken = false;

// Whether the texts go out in Shift-JIS, asked once.
bool sjis() {
  static const bool on = console_locale_sjis();
  return on;
}

void put(const char* s, std::size_t n) {
  while (n > 0 && !broken) {
    ssize_t w = write(STDOUT_FILENO, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      broken = true;
      return;
    }
    s += w;
    n -= static_cast<std::size_t>(w);
  }
}

}  // namespace

bool ask_locale_japanese() {
  // The language of messages: the first of these that is set.
  static const char* const kVars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* var : kVars) {
    const char* v = std::getenv(var);
    if (v != nullptr && v[0] != '\0') return std::strncmp(v, "ja", 2) == 0;
  }
  return false;
}

bool ask_can_show(const char* utf8) {
  if (!sjis()) return true;
  char out[512];
  std::size_t len;
  return utf8_to_sjis(utf8, std::strlen(utf8), out, sizeof out, &len);
}

void ask_write(const char* utf8, std::size_t n) {
  if (!sjis()) {
    put(utf8, n);
    return;
  }
  char out[512];
  std::size_t len;
  if (utf8_to_sjis(utf8, n, out, sizeof out, &len)) put(out, len);
}

// Arguments come in the locale's encoding, as the terminal shows them.
void ask_write_arg(const char* s, std::size_t n) { put(s, n); }

bool ask_input_echoed() { return isatty(STDIN_FILENO) == 1; }
