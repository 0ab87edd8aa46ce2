// The console of plexar --ask on POSIX systems: the answers in the locale's
// encoding, taken into UTF-8. The terminal's rows are not asked for (that
// would take a reply from the terminal out of the user's typing), so the
// questions begin wherever the cursor is. The arguments come in the
// locale's encoding too: Shift-JIS on a Shift-JIS locale, read through the
// program's table of JIS X 0208, UTF-8 elsewhere.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/sjis.h"
#include "run/ask.h"

namespace {

// Whether the arguments come in Shift-JIS, asked once.
bool sjis() {
  static const bool on = console_locale_sjis();
  return on;
}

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
