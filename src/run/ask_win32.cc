// The console of plexar --ask on Windows: a console's answers read as
// UTF-16, as the user typed them whatever the console's code page (never
// through a best-fit conversion, which would turn some characters into
// others); answers from a file or a pipe in the code page the user's input
// comes in. The questions keep clear of the window's top rows, where the
// status line is drawn and a failed run's messages come after it.

#include <windows.h>

#include <cstdio>

#include "language/language.h"
#include "run/ask.h"

namespace {

bool is_console(HANDLE h) {
  DWORD mode;
  return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0;
}

HANDLE in() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE out() { return GetStdHandle(STD_OUTPUT_HANDLE); }

constexpr std::size_t kMaxRead = 256;  // characters or bytes of a line kept

// A line from the console, as UTF-16.
Answer read_console(char* buf, std::size_t cap, std::size_t* n, bool* line_end) {
  wchar_t line[kMaxRead];
  std::size_t len = 0;
  bool too_long = false, ended = true;
  *line_end = false;
  for (;;) {
    wchar_t part[128];
    DWORD got = 0;
    if (!ReadConsoleW(in(), part, sizeof part / sizeof part[0], &got, nullptr) || got == 0) break;
    ended = false;
    DWORD i = 0;
    for (; i < got && part[i] != L'\n'; i++) {
      if (len < kMaxRead) {
        line[len++] = part[i];
      } else {
        too_long = true;
      }
    }
    if (i < got) {
      *line_end = true;
      break;
    }
  }
  if (*line_end && len > 0 && line[len - 1] == L'\r') len--;
  // Ctrl+Z at the start of a line ends the input, as the C runtime reads it.
  if ((ended || (len > 0 && line[0] == 0x1A)) && !too_long) return an_ended;
  int k = len == 0 ? 0
                   : WideCharToMultiByte(CP_UTF8, 0, line, static_cast<int>(len), buf,
                                         static_cast<int>(cap), nullptr, nullptr);
  *n = k > 0 ? static_cast<std::size_t>(k) : 0;
  return too_long || (len > 0 && k <= 0) ? an_too_long : an_line;
}

// The rows at the top of the window kept clear of the questions: the
// status line's, and below it those of a failed run's message, its cause
// line and a batch file's pause, which come after it.
constexpr int kKeptRows = 4;

// The row of the console's buffer where the questions began, or -1.
int first_row = -1;

}  // namespace

Answer ask_read_line(char* buf, std::size_t cap, std::size_t* n, bool* line_end) {
  if (is_console(in())) return read_console(buf, cap, n, line_end);
  return read_input_line(buf, cap, n, line_end);
}

// The C runtime hands the arguments over in the ANSI code page.
bool ask_write_arg(const char* s, std::size_t n) {
  if (n == 0) return true;
  wchar_t w[kMaxRead];
  int k = MultiByteToWideChar(CP_ACP, 0, s, static_cast<int>(n), w, kMaxRead);
  char utf8[3 * kMaxRead];
  int m = k > 0 ? WideCharToMultiByte(CP_UTF8, 0, w, k, utf8, sizeof utf8, nullptr, nullptr) : 0;
  return m > 0 && write_text(stdout, utf8, static_cast<std::size_t>(m));
}

bool ask_input_echoed() { return is_console(in()); }

void ask_begin() {
  CONSOLE_SCREEN_BUFFER_INFO sb;
  if (!GetConsoleScreenBufferInfo(out(), &sb)) return;
  int height = sb.srWindow.Bottom - sb.srWindow.Top + 1;
  if (height < 2 * kKeptRows) return;
  for (int row = sb.dwCursorPosition.Y - sb.srWindow.Top; row < kKeptRows; row++)
    write_text(stdout, "\n", 1);
  if (!GetConsoleScreenBufferInfo(out(), &sb)) return;
  first_row = sb.dwCursorPosition.Y;
}

void ask_end(int lines) {
  CONSOLE_SCREEN_BUFFER_INFO sb;
  if (first_row < 0 || !GetConsoleScreenBufferInfo(out(), &sb)) return;
  // Where the questions began: the row noted, unless the buffer was full
  // and its rows moved up under the cursor (then the lines tell, but for
  // an answer that wrapped onto a second row).
  int first = first_row;
  if (sb.dwCursorPosition.Y - lines < first) first = sb.dwCursorPosition.Y - lines;
  if (first - sb.srWindow.Top >= kKeptRows) return;
  // The window has scrolled them up into the kept rows, and nothing moves
  // them down again: a window's height of line ends scrolls them all up
  // out of it, into the buffer's rows above it.
  for (int k = sb.srWindow.Top; k < sb.srWindow.Bottom; k++) write_text(stdout, "\n", 1);
}
