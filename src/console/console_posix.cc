// The console on POSIX terminals: standard control sequences, and the texts
// in UTF-8 unless the terminal's locale is a Shift-JIS one.

#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "console/console.h"
#include "console/console_internal.h"

namespace {

bool tty = false;
bool utf8 = false;
bool hidden = false;
char outbuf[1 << 16];

void put(const char* s, std::size_t n) { std::fwrite(s, 1, n, stdout); }

bool sjis_locale() {
  std::setlocale(LC_CTYPE, "");
  const char* cs = nl_langinfo(CODESET);
  static const char* const names[] = {"SHIFT_JIS", "SHIFT-JIS", "SJIS",
                                      "CP932", "WINDOWS-31J", "MS_KANJI"};
  for (const char* n : names)
    if (strcasecmp(cs, n) == 0) return true;
  return false;
}

}  // namespace

void console_open() {
  tty = isatty(STDOUT_FILENO) == 1;
  // Any terminal that is not a Shift-JIS one is taken to show UTF-8, as
  // every current terminal does; a file always gets the Shift-JIS bytes.
  utf8 = tty && !sjis_locale();
  std::setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
}

void console_close() {
  status_flush();
  if (hidden) {
    put("\x1b[?25h", 6);
    hidden = false;
  }
  std::fflush(stdout);
}

bool console_is_terminal() { return tty; }

void textcursor(int on) {
  if (!tty) return;
  if (on == 0) {
    put("\x1b[?25l", 6);
    hidden = true;
  } else {
    put("\x1b[?25h", 6);
    hidden = false;
  }
}

void gotoxy(int col, int row) {
  if (!tty) return;
  char s[32];
  int n = std::snprintf(s, sizeof s, "\x1b[%d;%dH", row, col);
  put(s, static_cast<std::size_t>(n));
}

void console_write(const char* sjis, std::size_t n) {
  if (!utf8) {
    put(sjis, n);
    return;
  }
  const unsigned char* s = reinterpret_cast<const unsigned char*>(sjis);
  while (n > 0) {
    std::size_t len;
    uint32_t cp = sjis_char(s, n, &len);
    char u[4];
    std::size_t k;
    if (cp < 0x80) {
      u[0] = static_cast<char>(cp);
      k = 1;
    } else if (cp < 0x800) {
      u[0] = static_cast<char>(0xC0 | (cp >> 6));
      u[1] = static_cast<char>(0x80 | (cp & 0x3F));
      k = 2;
    } else {
      u[0] = static_cast<char>(0xE0 | (cp >> 12));
      u[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      u[2] = static_cast<char>(0x80 | (cp & 0x3F));
      k = 3;
    }
    put(u, k);
    s += len;
    n -= len;
  }
}

void console_flush() { std::fflush(stdout); }

int64_t console_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
