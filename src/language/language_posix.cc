// The user's language on POSIX systems, from the locale's name, and the
// texts in UTF-8, or in Shift-JIS on a Shift-JIS locale, as the status line
// has them. The C library's converter turns the UTF-8 texts into the
// locale's Shift-JIS: it knows every character, so a text can change
// without a table of its own to keep in step.

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "language/language.h"

namespace {

// The Shift-JIS character set of the user's locale, or the empty text when
// the locale is not a Shift-JIS one: then the texts go out in UTF-8.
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

bool put(std::FILE* stream, const char* s, std::size_t n) {
  return std::fwrite(s, 1, n, stream) == n && std::fflush(stream) == 0;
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

bool user_japanese() {
  // The language of messages: the first of these that is set.
  static const char* const kVars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* var : kVars) {
    const char* v = std::getenv(var);
    if (v != nullptr && v[0] != '\0') return std::strncmp(v, "ja", 2) == 0;
  }
  return false;
}

Language text_language(std::FILE* stream) {
  (void)stream;  // every stream gets the locale's encoding
  if (!user_japanese()) return lang_english;
  if (sjis_charset()[0] == '\0') return lang_japanese;
  char out[8];
  std::size_t len;
  return to_sjis("\xe3\x81\x82", 3, out, sizeof out, &len) ? lang_japanese : lang_english;
}

bool write_text(std::FILE* stream, const char* utf8, std::size_t n) {
  if (sjis_charset()[0] == '\0') return put(stream, utf8, n);
  // A line at a time: a Shift-JIS line is never longer than its UTF-8.
  while (n > 0) {
    const char* end = static_cast<const char*>(std::memchr(utf8, '\n', n));
    std::size_t k = end != nullptr ? static_cast<std::size_t>(end - utf8) + 1 : n;
    char out[1024];
    std::size_t len;
    if (k > sizeof out || !to_sjis(utf8, k, out, sizeof out, &len) || !put(stream, out, len))
      return false;
    utf8 += k;
    n -= k;
  }
  return true;
}

std::size_t input_to_utf8(const char* in, std::size_t n, char* out, std::size_t cap) {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  if (sjis_charset()[0] != '\0') cd = iconv_open("UTF-8", sjis_charset());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // UTF-8 already: taken as it is.
    std::size_t k = n < cap ? n : cap;
    std::memcpy(out, in, k);
    return k;
  }
  char* i = const_cast<char*>(in);
  char* o = out;
  std::size_t left = cap;
  while (n > 0 && left > 0) {
    if (iconv(cd, &i, &n, &o, &left) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG || left < 3) break;
    // A byte that is no character: U+FFFD in its place.
    std::memcpy(o, "\xef\xbf\xbd", 3);
    o += 3;
    left -= 3;
    i++;
    n--;
  }
  iconv_close(cd);
  return cap - left;
}
