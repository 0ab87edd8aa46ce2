// The console of plexar --ask on POSIX systems: the language from the
// locale's name, and the texts in UTF-8, or in Shift-JIS on a Shift-JIS
// locale, as the status line has them. The C library's converter turns the
// UTF-8 texts into the locale's Shift-JIS: it knows every character, so a
// text can change without a table of its own to keep in step.

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/sjis.h"
#include "run/ask.h"

namespace {

// Set once a write has failed: the texts are given up.
bool broken = false;

// The Shift-JIS character set of the user's locale, or the empty text
// when the locale is not a Shift-JIS one: then the texts go out in UTF-8.
const char* sjis_charset() {
  static bool known = false;
  static char name[64];
  if (known) return name;
  known = true;
  // The program itself keeps working in the "C" locale.
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* cs = nl_langinfo(CODESET);
    if (sjis_codeset(cs)) std::snprintf(name, sizeof name, "%s", cs);
  }
  std::setlocale(LC_CTYPE, "C");
  return name;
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

// The UTF-8 text in the locale's Shift-JIS, into out (cap bytes); false
// when a character has no place in it or the converter is missing.
bool to_sjis(const char* utf8, std::size_t n, char* out, std::size_t cap, std::size_t* len) {
  iconv_t cd = iconv_open(sjis_charset(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* in = const_cast<char*>(utf8);
  char* o = out;
  std::size_t left = cap;
  bool ok = iconv(cd, &in, &n, &o, &left) != static_cast<std::size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &o, &left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  *len = cap - left;
  return ok;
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
  if (sjis_charset()[0] == '\0') return true;
  char out[512];
  std::size_t len;
  return to_sjis(utf8, std::strlen(utf8), out, sizeof out, &len);
}

void ask_write(const char* utf8, std::size_t n) {
  if (sjis_charset()[0] == '\0') {
    put(utf8, n);
    return;
  }
  char out[512];
  std::size_t len;
  if (to_sjis(utf8, n, out, sizeof out, &len)) put(out, len);
}

// Arguments come in the locale's encoding, as the terminal shows them.
void ask_write_arg(const char* s, std::size_t n) { put(s, n); }

bool ask_input_echoed() { return isatty(STDIN_FILENO) == 1; }
