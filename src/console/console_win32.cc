// The console on Windows: the console API for the cursor and the position,
// and the texts as UTF-16, which reads right whatever code page the console
// has. A redirected standard output gets the Shift-JIS bytes, as on every
// platform.

#include <windows.h>

#include <cstdio>

#include "console/console.h"
#include "console/sjis.h"

namespace {

HANDLE out = INVALID_HANDLE_VALUE;
bool tty = false;
// Set once a write to standard output has failed: the status line is
// given up, the job goes on.
bool broken = false;
volatile LONG hidden = 0;  // read by console_restore, from any thread
DWORD cursor_size = 25;  // as found when the cursor was first hidden
char outbuf[1 << 16];

void show_cursor() {
  CONSOLE_CURSOR_INFO ci = {cursor_size, TRUE};
  SetConsoleCursorInfo(out, &ci);
  hidden = 0;
}

void put(const char* s, std::size_t n) {
  if (broken) return;
  if (std::fwrite(s, 1, n, stdout) != n) broken = true;
}

}  // namespace

void console_open() {
  out = GetStdHandle(STD_OUTPUT_HANDLE);
  // GetConsoleMode, not _isatty: NUL is a character device too.
  DWORD m;
  tty = out != INVALID_HANDLE_VALUE && out != nullptr && GetConsoleMode(out, &m) != 0;
  std::setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
}

void console_restore() {
  if (hidden) show_cursor();
}

// A Windows program is never stopped and continued.
void console_resume() {}
bool console_resumed() { return false; }

void console_close() {
  status_flush();
  if (hidden) show_cursor();
  std::fflush(stdout);
}

bool console_is_terminal() { return tty; }

int console_width() {
  if (!tty) return 0;
  CONSOLE_SCREEN_BUFFER_INFO sb;
  if (!GetConsoleScreenBufferInfo(out, &sb)) return 0;
  // Asked at every field: the user may resize the window while the job
  // runs. What the window shows of the buffer's width, less one column
  // when the buffer is wider: the console scrolls the window sideways to
  // follow a cursor that leaves it, and the status line must not move it.
  int w = sb.srWindow.Right - sb.srWindow.Left + 1;
  if (w > sb.dwSize.X) w = sb.dwSize.X;
  if (w < sb.dwSize.X && w > 1) w--;
  return w > 0 ? w : 1;
}

void textcursor(int on) {
  if (!tty) return;
  std::fflush(stdout);
  CONSOLE_CURSOR_INFO ci;
  if (!GetConsoleCursorInfo(out, &ci)) return;
  if (on == 0) {
    if (!hidden && ci.dwSize != 0) cursor_size = ci.dwSize;
    ci.bVisible = FALSE;
    if (SetConsoleCursorInfo(out, &ci)) hidden = 1;
  } else {
    show_cursor();
  }
}

void gotoxy(int col, int row) {
  if (!tty) return;
  // Text still in the stream belongs at the old place.
  std::fflush(stdout);
  CONSOLE_SCREEN_BUFFER_INFO sb;
  if (!GetConsoleScreenBufferInfo(out, &sb)) return;
  // Rows count from the top of the window, not from the top of the
  // scroll-back buffer; columns from the start of the buffer's row, where
  // its text begins, however far the window is scrolled sideways. Beyond
  // the buffer the position stays at its edge.
  int x = col - 1;
  int y = sb.srWindow.Top + row - 1;
  if (x >= sb.dwSize.X) x = sb.dwSize.X - 1;
  if (y >= sb.dwSize.Y) y = sb.dwSize.Y - 1;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  COORD c = {static_cast<SHORT>(x), static_cast<SHORT>(y)};
  SetConsoleCursorPosition(out, c);
}

void console_write(const char* sjis, std::size_t n) {
  if (!tty) {
    put(sjis, n);
    return;
  }
  std::fflush(stdout);
  const unsigned char* s = reinterpret_cast<const unsigned char*>(sjis);
  wchar_t w[128];
  while (n > 0) {
    // Every character of the texts is in the Basic Multilingual Plane.
    DWORD k = 0;
    while (n > 0 && k < sizeof w / sizeof w[0]) {
      std::size_t len;
      w[k++] = static_cast<wchar_t>(sjis_char(s, n, &len));
      s += len;
      n -= len;
    }
    DWORD put_n;
    if (broken) return;
    if (!WriteConsoleW(out, w, k, &put_n, nullptr)) {
      broken = true;
      return;
    }
  }
}

void console_flush() { std::fflush(stdout); }

int64_t console_ms() { return static_cast<int64_t>(GetTickCount64()); }
