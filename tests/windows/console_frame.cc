// Runs a program in a console screen buffer of a given size, seen through a
// window of a given size and place, and reports what the buffer holds
// afterwards: the status line's test on Windows consoles.
//
//   plexar_console_frame RESULT COLS ROWS LEFT TOP WIDTH HEIGHT PROGRAM [ARG...]
//
// The buffer is COLS x ROWS cells, every one a dot; the window shows WIDTH x
// HEIGHT of them from the 0-based cell (LEFT, TOP), the cursor on its last
// row (FRAME_CURSOR=top: its first). PROGRAM then runs in that console with
// the arguments given. RESULT receives, in UTF-8:
//   status N
//   cursor X Y shown|hidden
//   window LEFT TOP RIGHT BOTTOM       (as the program left it)
//   and then every row of the buffer, one line each.
// It is written under a temporary name and renamed when complete.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "plexar_console_frame: %s failed, error %lu\n", what, GetLastError());
  return 1;
}

std::wstring widen(const char* s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(n > 0 ? static_cast<std::size_t>(n) : 1u, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s, -1, &w[0], n);
  w.resize(std::wcslen(w.c_str()));
  return w;
}

std::string narrow(const wchar_t* w, int n) {
  int k = WideCharToMultiByte(CP_UTF8, 0, w, n, nullptr, 0, nullptr, nullptr);
  std::string s(k > 0 ? static_cast<std::size_t>(k) : 0u, '\0');
  if (k > 0) WideCharToMultiByte(CP_UTF8, 0, w, n, &s[0], k, nullptr, nullptr);
  return s;
}

// An argument quoted as the C runtime splits a command line.
void append_quoted(std::wstring* cmd, const std::wstring& arg) {
  if (!cmd->empty()) *cmd += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
    *cmd += arg;
    return;
  }
  *cmd += L'"';
  std::size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      slashes++;
      continue;
    }
    if (c == L'"') *cmd += std::wstring(slashes * 2 + 1, L'\\');
    else *cmd += std::wstring(slashes, L'\\');
    slashes = 0;
    *cmd += c;
  }
  *cmd += std::wstring(slashes * 2, L'\\');
  *cmd += L'"';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 9) {
    std::fputs("usage: plexar_console_frame RESULT COLS ROWS LEFT TOP WIDTH HEIGHT PROGRAM [ARG...]\n",
               stderr);
    return 2;
  }
  const char* result = argv[1];
  SHORT cols = static_cast<SHORT>(std::atoi(argv[2]));
  SHORT rows = static_cast<SHORT>(std::atoi(argv[3]));
  SHORT left = static_cast<SHORT>(std::atoi(argv[4]));
  SHORT top = static_cast<SHORT>(std::atoi(argv[5]));
  SHORT width = static_cast<SHORT>(std::atoi(argv[6]));
  SHORT height = static_cast<SHORT>(std::atoi(argv[7]));

  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO sb;
  if (!GetConsoleScreenBufferInfo(out, &sb)) return fail("GetConsoleScreenBufferInfo");
  // The window must fit the buffer at every step: shrink it first.
  SMALL_RECT tiny = {0, 0, 0, 0};
  if (!SetConsoleWindowInfo(out, TRUE, &tiny)) return fail("SetConsoleWindowInfo (shrink)");
  COORD size = {cols, rows};
  if (!SetConsoleScreenBufferSize(out, size)) return fail("SetConsoleScreenBufferSize");
  DWORD n;
  COORD home = {0, 0};
  DWORD cells = static_cast<DWORD>(cols) * static_cast<DWORD>(rows);
  if (!FillConsoleOutputCharacterW(out, L'.', cells, home, &n) || n != cells)
    return fail("FillConsoleOutputCharacterW");
  // The cursor inside the window, where the console leaves the window be:
  // on its last row, or with FRAME_CURSOR=top on its first, as in a
  // console window that has just been opened.
  const char* where = std::getenv("FRAME_CURSOR");
  bool at_top = where != nullptr && std::strcmp(where, "top") == 0;
  COORD at = {left, static_cast<SHORT>(at_top ? top : top + height - 1)};
  if (!SetConsoleCursorPosition(out, at)) return fail("SetConsoleCursorPosition");
  SMALL_RECT win = {left, top, static_cast<SHORT>(left + width - 1),
                    static_cast<SHORT>(top + height - 1)};
  if (!SetConsoleWindowInfo(out, TRUE, &win)) return fail("SetConsoleWindowInfo");
  if (!GetConsoleScreenBufferInfo(out, &sb) || sb.srWindow.Left != win.Left ||
      sb.srWindow.Top != win.Top || sb.srWindow.Right != win.Right ||
      sb.srWindow.Bottom != win.Bottom)
    return fail("the window as asked for");

  std::wstring cmd;
  for (int a = 8; a < argc; a++) append_quoted(&cmd, widen(argv[a]));
  STARTUPINFOW si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    return fail("CreateProcessW");
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);

  CONSOLE_CURSOR_INFO ci;
  if (!GetConsoleScreenBufferInfo(out, &sb)) return fail("GetConsoleScreenBufferInfo (after)");
  if (!GetConsoleCursorInfo(out, &ci)) return fail("GetConsoleCursorInfo");
  std::string text;
  char line[128];
  std::snprintf(line, sizeof line, "status %lu\ncursor %d %d %s\nwindow %d %d %d %d\n", status,
                sb.dwCursorPosition.X, sb.dwCursorPosition.Y, ci.bVisible ? "shown" : "hidden",
                sb.srWindow.Left, sb.srWindow.Top, sb.srWindow.Right, sb.srWindow.Bottom);
  text += line;
  std::wstring row(static_cast<std::size_t>(cols), L' ');
  for (SHORT y = 0; y < rows; y++) {
    COORD from = {0, y};
    if (!ReadConsoleOutputCharacterW(out, &row[0], static_cast<DWORD>(cols), from, &n))
      return fail("ReadConsoleOutputCharacterW");
    text += narrow(row.data(), static_cast<int>(n));
    text += '\n';
  }

  std::string part = std::string(result) + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (f == nullptr) return fail("fopen");
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0) ok = false;
  if (!ok) return fail("writing the result");
  if (!MoveFileExW(widen(part.c_str()).c_str(), widen(result).c_str(), MOVEFILE_REPLACE_EXISTING))
    return fail("MoveFileExW");
  return 0;
}
