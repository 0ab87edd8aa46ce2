// The console on POSIX terminals: standard control sequences, and the texts
// in UTF-8 unless the terminal's locale is a Shift-JIS one.

#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "console/console.h"
#include "console/sjis.h"
#include "language/language.h"

namespace {

const char kShowCursor[] = "\x1b[?25h";
const char kHideCursor[] = "\x1b[?25l";

bool tty = false;
bool utf8 = false;
int width = 0;  // columns of the terminal, 0 if it does not say
// Set once a write to standard output has failed: the status line is
// given up, the job goes on.
bool broken = false;
// Read by console_restore, which may run in a signal handler.
volatile sig_atomic_t hidden = 0;
char outbuf[1 << 16];

// Set by a continue after a stop: the status texts are to be drawn again.
volatile sig_atomic_t resumed = 0;

void put(const char* s, std::size_t n) {
  if (broken) return;
  if (std::fwrite(s, 1, n, stdout) != n) broken = true;
}

bool terminal_is_sjis() {
  // The character set of the user's locale; the program itself keeps
  // working in the "C" locale.
  const char* cs = "";
  if (std::setlocale(LC_CTYPE, "") != nullptr) cs = nl_langinfo(CODESET);
  bool sjis = sjis_codeset(cs);
  std::setlocale(LC_CTYPE, "C");
  return sjis;
}

}  // namespace

void console_open() {
  tty = isatty(STDOUT_FILENO) == 1;
  // Any terminal that is not a Shift-JIS one is taken to show UTF-8, as
  // every current terminal does; a file always gets the Shift-JIS bytes.
  utf8 = tty && !terminal_is_sjis();
  // Asked once: the status line is drawn for the terminal the run started
  // on.
  struct winsize ws;
  if (tty && ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) width = ws.ws_col;
  // Full buffering; every status step flushes what it wrote.
  std::setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
}

void console_close() {
  status_flush();
  if (hidden) {
    put(kShowCursor, sizeof kShowCursor - 1);
    console_flush();
    hidden = 0;
  }
}

void console_restore() {
  if (!hidden) return;
  ssize_t w = write(STDOUT_FILENO, kShowCursor, sizeof kShowCursor - 1);
  (void)w;  // nothing more can be done here
}

void console_resume() {
  if (!tty || !hidden || broken) return;
  ssize_t w = write(STDOUT_FILENO, kHideCursor, sizeof kHideCursor - 1);
  (void)w;  // the status line is a help, not a result
  resumed = 1;
}

bool console_resumed() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

bool console_is_terminal() { return tty; }

int console_width() { return width; }

void textcursor(int on) {
  if (!tty) return;
  if (on == 0) {
    put(kHideCursor, sizeof kHideCursor - 1);
    hidden = 1;
  } else {
    put(kShowCursor, sizeof kShowCursor - 1);
    hidden = 0;
  }
}

void gotoxy(int col, int row) {
  if (!tty) return;
  char s[32];
  int n = std::snprintf(s, sizeof s, "\x1b[%d;%dH", row, col);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof s)
    put(s, static_cast<std::size_t>(n));
}

void console_write(const char* sjis, std::size_t n) {
  if (!utf8) {
    put(sjis, n);
    return;
  }
  // The texts are short; a longer one goes in pieces.
  char u[256];
  while (n > 0) {
    std::size_t used;
    std::size_t k = sjis_to_utf8(sjis, n, u, sizeof u, &used);
    put(u, k);
    sjis += used;
    n -= used;
  }
}

void console_flush() {
  if (broken) return;
  if (std::fflush(stdout) != 0) broken = true;
}

int64_t console_ms() {
  struct timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
