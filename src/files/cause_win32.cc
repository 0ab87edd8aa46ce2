// The line that names a failure's cause, on Windows: the system's text for
// the error code, in the user's language, written as the console or a file
// expects it.

#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "files/files.h"
#include "files/shared.h"

using files_shared::failure;

namespace {

// The reason in reason (cap characters): the failure's own words, or the
// system's text for its error code without the line end and final full
// stop (U+3002 in Japanese).
void reason_text(wchar_t* reason, DWORD cap) {
  if (failure.why != nullptr) {
    MultiByteToWideChar(CP_ACP, 0, failure.why, -1, reason, static_cast<int>(cap));
    return;
  }
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           failure.err, 0, reason, cap, nullptr);
  while (n > 0 && (reason[n - 1] == L'\r' || reason[n - 1] == L'\n' || reason[n - 1] == L' ' ||
                   reason[n - 1] == L'.' || reason[n - 1] == L'\x3002'))
    n--;
  if (n == 0) {
    n = static_cast<DWORD>(std::swprintf(reason, cap, L"error %lu",
                                         static_cast<unsigned long>(failure.err)));
  }
  reason[n] = L'\0';
}

// A console shows the wide text as it is, whatever its code page; a file
// or a pipe gets it in the ANSI code page, as Windows programs write text.
void write_line(const wchar_t* line, int n) {
  std::fflush(stderr);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode, put;
  if (err != INVALID_HANDLE_VALUE && err != nullptr && GetConsoleMode(err, &mode)) {
    WriteConsoleW(err, line, static_cast<DWORD>(n), &put, nullptr);
    return;
  }
  char bytes[2048];
  int k = WideCharToMultiByte(CP_ACP, 0, line, n, bytes, sizeof bytes, nullptr, nullptr);
  if (k > 0) {
    std::fwrite(bytes, 1, static_cast<std::size_t>(k), stderr);
    std::fflush(stderr);
  }
}

}  // namespace

// The C runtime's write leaves the system's code for the failure.
void note_stdout_failure() {
  files_shared::note("standard output", "cannot write", GetLastError());
}

void report_failure() {
  if (!failure.set) return;
  wchar_t reason[512];
  reason_text(reason, 512);
  wchar_t line[1024];
  int n = std::swprintf(line, 1024, L"plexar: %hs: %ls%hs\n", failure.what, reason, failure.tail);
  if (n <= 0) return;
  write_line(line, n);
}
