// The console of plexar --ask on POSIX systems: the language from the
// locale's name, and the texts in UTF-8, or in Shift-JIS on a Shift-JIS
// locale, as the status line has them. The program's table of JIS X 0208
// turns the UTF-8 texts into Shift-JIS: it has every character a Japanese
// text needs, so a text can change without a table of its own to keep in
// step. The same for the lines on standard error of ignored.h, which go
// through the C library's stream, as the cause lines do.

#include <errno.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/sjis.h"
#include "run/ask.h"

namespace {

// Whether the texts go out in Shift-JIS, asked once.
bool sjis() {
  static const bool on = console_locale_sjis();
  return on;
}

// Where a text goes. Each is given up once a write to it has failed.
enum Sink { sk_out, sk_err };
bool broken[2];

void put(Sink to, const char* s, std::size_t n) {
  if (to == sk_err) {
    if (!broken[sk_err] && std::fwrite(s, 1, n, stderr) != n) broken[sk_err] = true;
    return;
  }
  while (n > 0 && !broken[sk_out]) {
    ssize_t w = write(STDOUT_FILENO, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      broken[sk_out] = true;
      return;
    }
    s += w;
    n -= static_cast<std::size_t>(w);
  }
}

// A UTF-8 text (a line at most) in the locale's encoding.
void put_text(Sink to, const char* utf8, std::size_t n) {
  if (!sjis()) {
    put(to, utf8, n);
    return;
  }
  char out[512];
  std::size_t len;
  if (utf8_to_sjis(utf8, n, out, sizeof out, &len)) put(to, out, len);
}

// How much of an argument a line on standard error shows.
constexpr std::size_t kArgShown = 200;

// The length of the character at s (left bytes) in the locale's encoding.
std::size_t char_length(const unsigned char* s, std::size_t left) {
  std::size_t n = 1;
  if (sjis()) {
    bool lead = (s[0] >= 0x81 && s[0] <= 0x9F) || (s[0] >= 0xE0 && s[0] <= 0xFC);
    n = lead && left >= 2 ? 2 : 1;
  } else {
    utf8_char(s, left, &n);
    if (n == 0) n = 1;
  }
  return n;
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

void ask_write(const char* utf8, std::size_t n) { put_text(sk_out, utf8, n); }

// Arguments come in the locale's encoding, as the terminal shows them.
void ask_write_arg(const char* s, std::size_t n) { put(sk_out, s, n); }

bool ask_input_echoed() { return isatty(STDIN_FILENO) == 1; }

// Standard error has the encoding of standard output.
bool err_can_show(const char* utf8) { return ask_can_show(utf8); }

void err_write(const char* utf8, std::size_t n) { put_text(sk_err, utf8, n); }

void err_write_arg(const char* s) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  std::size_t left = std::strlen(s), shown = 0;
  while (left > 0) {
    std::size_t n = char_length(p, left);
    if (shown + n > kArgShown) {
      put(sk_err, "...", 3);
      break;
    }
    if (n == 1 && (p[0] < 0x20 || p[0] == 0x7F)) {
      put(sk_err, "?", 1);
    } else {
      put(sk_err, reinterpret_cast<const char*>(p), n);
    }
    p += n;
    left -= n;
    shown += n;
  }
}

void err_flush() {
  if (std::fflush(stderr) != 0) broken[sk_err] = true;
}

void arg_to_utf8(const char* s, char* out, std::size_t cap) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  std::size_t left = std::strlen(s), k = 0;
  while (left > 0) {
    std::size_t n = char_length(p, left);
    char u[4];
    std::size_t un = n;
    if (sjis() && p[0] >= 0x80) {
      // Half-width katakana are single bytes.
      uint32_t cp = n == 2                        ? sjis_jis_char(p[0], p[1])
                    : p[0] >= 0xA1 && p[0] <= 0xDF ? 0xFF61u + (p[0] - 0xA1u)
                                                   : 0xFFFDu;
      un = utf8_put(cp, u);
    } else {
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
