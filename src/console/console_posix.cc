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
#include "console/console_internal.h"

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

// What the status line has drawn, as the terminal received it: each
// place it was written at, with the text last written there, so that the
// texts can be drawn again after a stop. A signal handler reads these;
// while busy is set they are being changed and due asks for the drawing
// once they are whole again.
struct Spot {
  char at[16];  // the positioning sequence
  std::size_t at_n;
  char text[192];
  std::size_t text_n;
};
Spot spots[4];
std::size_t spot_n = 0;
Spot* current = nullptr;
volatile sig_atomic_t busy = 0;
volatile sig_atomic_t due = 0;

bool same_bytes(const char* a, std::size_t an, const char* b, std::size_t bn) {
  return an == bn && std::memcmp(a, b, an) == 0;
}

void remember(const char* s, std::size_t n) {
  if (same_bytes(s, n, kHideCursor, sizeof kHideCursor - 1) ||
      same_bytes(s, n, kShowCursor, sizeof kShowCursor - 1))
    return;
  busy = 1;
  if (n >= 3 && n <= sizeof current->at && s[0] == '\x1b' && s[1] == '[' && s[n - 1] == 'H') {
    current = nullptr;
    for (std::size_t i = 0; i < spot_n; i++)
      if (same_bytes(spots[i].at, spots[i].at_n, s, n)) current = &spots[i];
    if (current == nullptr && spot_n < sizeof spots / sizeof spots[0]) {
      current = &spots[spot_n++];
      std::memcpy(current->at, s, n);
      current->at_n = n;
    }
    if (current != nullptr) current->text_n = 0;
  } else if (current != nullptr) {
    std::size_t room = sizeof current->text - current->text_n;
    if (n > room) n = room;
    std::memcpy(current->text + current->text_n, s, n);
    current->text_n += n;
  }
  busy = 0;
}

// Draws every spot again in one write, the cursor hidden and kept where it
// was (save and restore cursor). Only write(2): it runs in a signal handler.
void redraw() {
  char b[sizeof spots + 64];
  std::size_t k = 0;
  auto add = [&](const char* s, std::size_t n) {
    std::memcpy(b + k, s, n);
    k += n;
  };
  add("\x1b" "7", 2);
  add(kHideCursor, sizeof kHideCursor - 1);
  for (std::size_t i = 0; i < spot_n; i++) {
    add(spots[i].at, spots[i].at_n);
    add(spots[i].text, spots[i].text_n);
  }
  add("\x1b" "8", 2);
  ssize_t w = write(STDOUT_FILENO, b, k);
  (void)w;  // the status line is a help, not a result
}

void put(const char* s, std::size_t n) {
  if (broken) return;
  if (tty) remember(s, n);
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
  if (busy) {
    due = 1;
    return;
  }
  redraw();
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
  // A resume that came while the spots were being changed.
  if (due && hidden && !broken) {
    due = 0;
    redraw();
  }
}

int64_t console_ms() {
  struct timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
