// The console on POSIX terminals: standard control sequences, and the texts
// in UTF-8 unless the terminal's locale is a Shift-JIS one.

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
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
// Set once a write to standard output has failed: the status line is
// given up, the job goes on.
bool broken = false;
// Read by the signal handler.
volatile sig_atomic_t hidden = 0;
char outbuf[1 << 16];

// The signals that end the program at the user's or the system's request,
// while the cursor may be hidden.
const int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void put(const char* s, std::size_t n) {
  if (broken) return;
  if (std::fwrite(s, 1, n, stdout) != n) broken = true;
}

// The cursor goes back on and the signal then ends the program as it
// would have without this handler.
extern "C" void on_end_signal(int sig) {
  if (hidden) {
    ssize_t w = write(STDOUT_FILENO, kShowCursor, sizeof kShowCursor - 1);
    (void)w;  // nothing more can be done here
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void catch_end_signals() {
  for (int sig : kEndSignals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0) continue;
    // A signal the caller chose to ignore stays ignored.
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_end_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
  }
}

// A standard stream that is not open would be taken by the next file the
// job opens, and the status texts would be written into temp.txt.
void open_missing_streams() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is fd itself, the ones below being open.
    int n = open("/dev/null", O_RDWR);
    if (n >= 0 && n != fd) close(n);
  }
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
  open_missing_streams();
  tty = isatty(STDOUT_FILENO) == 1;
  // Any terminal that is not a Shift-JIS one is taken to show UTF-8, as
  // every current terminal does; a file always gets the Shift-JIS bytes.
  utf8 = tty && !terminal_is_sjis();
  if (tty) catch_end_signals();
  // A reader of the status that goes away must not end the job: the write
  // fails instead, and the status line is given up.
  signal(SIGPIPE, SIG_IGN);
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

bool console_is_terminal() { return tty; }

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
