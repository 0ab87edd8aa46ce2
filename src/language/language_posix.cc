// The user's language on POSIX systems, from the locale's name, and the
// texts in UTF-8, or in Shift-JIS on a Shift-JIS locale, as the status line
// has them. The program's own table of JIS X 0208 (console/sjis.h) turns
// the texts into Shift-JIS, and the answers and the arguments back: it
// needs none of the C library's locale or converter files, which a system
// need not have, and it has every character a Japanese text needs, so a
// text can change without a table of its own to keep in step.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/sjis.h"
#include "language/language.h"

namespace {

// Whether the texts go out, and the answers come in, in Shift-JIS.
bool sjis() {
  static const bool on = console_locale_sjis();
  return on;
}

bool put(std::FILE* stream, const char* s, std::size_t n) {
  return std::fwrite(s, 1, n, stream) == n && std::fflush(stream) == 0;
}

// The Shift-JIS character at p (n bytes left, at least 1) as a code point,
// and in *used its length: a lead byte without its trail byte, and a byte
// that starts no character, are U+FFFD of one byte.
uint32_t sjis_char_at(const unsigned char* p, std::size_t n, std::size_t* used) {
  *used = 1;
  if ((p[0] >= 0x81 && p[0] <= 0x9F) || (p[0] >= 0xE0 && p[0] <= 0xFC)) {
    if (n < 2) return 0xFFFDu;
    *used = 2;
    return sjis_jis_char(p[0], p[1]);
  }
  if (p[0] >= 0xA1 && p[0] <= 0xDF) return 0xFF61u + (p[0] - 0xA1u);  // half-width katakana
  return p[0] >= 0x80 ? 0xFFFDu : p[0];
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
  (void)stream;  // every stream gets the locale's encoding, which has them
  return user_japanese() ? lang_japanese : lang_english;
}

bool write_text(std::FILE* stream, const char* utf8, std::size_t n) {
  if (!sjis()) return put(stream, utf8, n);
  // A line at a time: a Shift-JIS line is never longer than its UTF-8.
  while (n > 0) {
    const char* end = static_cast<const char*>(std::memchr(utf8, '\n', n));
    std::size_t k = end != nullptr ? static_cast<std::size_t>(end - utf8) + 1 : n;
    char out[1024];
    std::size_t len;
    if (k > sizeof out || !utf8_to_sjis(utf8, k, out, sizeof out, &len) ||
        !put(stream, out, len))
      return false;
    utf8 += k;
    n -= k;
  }
  return true;
}

std::size_t input_to_utf8(const char* in, std::size_t n, char* out, std::size_t cap) {
  if (!sjis()) {
    // UTF-8 already: taken as it is.
    std::size_t k = n < cap ? n : cap;
    std::memcpy(out, in, k);
    return k;
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
  std::size_t k = 0;
  while (n > 0) {
    std::size_t used;
    const uint32_t cp = sjis_char_at(p, n, &used);
    char u[4];
    std::size_t un = utf8_put(cp, u);
    if (k + un > cap) break;
    std::memcpy(out + k, u, un);
    k += un;
    p += used;
    n -= used;
  }
  return k;
}

void arg_to_utf8(const char* s, char* out, std::size_t cap) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  std::size_t left = std::strlen(s), k = 0;
  while (left > 0) {
    // Whole characters: a Shift-JIS one in UTF-8, a UTF-8 one as it is.
    std::size_t n;
    char u[4];
    std::size_t un;
    if (sjis()) {
      un = utf8_put(sjis_char_at(p, left, &n), u);
    } else {
      utf8_char(p, left, &n);
      if (n == 0) n = 1;
      un = n;
      std::memcpy(u, p, n);
    }
    if (k + un >= cap) break;
    std::memcpy(out + k, u, un);
    k += un;
    p += n;
    left -= n;
  }
  out[k] = '\0';
}
