// The console of plexar --ask on Windows: Japanese when the console's
// output code page or the ANSI code page is 932 or the user's language of
// the interface is Japanese. A console gets the texts as UTF-16, which
// reads right whatever its code page; a file or a pipe gets them in the
// console's output code page, as `type` in that console shows them, or,
// without a console, in the ANSI code page.

#include <windows.h>

#include <cstddef>
#include <cstdio>

#include "run/ask.h"

namespace {

// Set once a write has failed: the texts are given up.
bool broken = false;

bool is_console(HANDLE h) {
  DWORD mode;
  return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0;
}

HANDLE out() { return GetStdHandle(STD_OUTPUT_HANDLE); }

UINT file_code_page() {
  UINT cp = GetConsoleOutputCP();  // 0 without a console
  return cp != 0 ? cp : GetACP();
}

// Every text is a line at most.
constexpr int kWideMax = 1024;

void put_wide(const wchar_t* w, int n) {
  if (broken || n <= 0) return;
  HANDLE h = out();
  DWORD put;
  if (is_console(h)) {
    if (!WriteConsoleW(h, w, static_cast<DWORD>(n), &put, nullptr)) broken = true;
    return;
  }
  char bytes[4 * kWideMax];
  int k = WideCharToMultiByte(file_code_page(), 0, w, n, bytes, sizeof bytes, nullptr, nullptr);
  if (k <= 0 || !WriteFile(h, bytes, static_cast<DWORD>(k), &put, nullptr) ||
      put != static_cast<DWORD>(k))
    broken = true;
}

void put_from(UINT cp, const char* s, std::size_t n) {
  if (n == 0) return;
  wchar_t w[kWideMax];
  int k = MultiByteToWideChar(cp, 0, s, static_cast<int>(n), w, kWideMax);
  if (k > 0) put_wide(w, k);
}

// Whether the UTF-8 text can be written in the code page cp.
bool can_show_in(UINT cp, const char* utf8) {
  // UTF-8 has every character, and the call takes no question for it.
  if (cp == CP_UTF8) return true;
  wchar_t w[kWideMax];
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, w, kWideMax);
  if (n <= 0) return false;
  char bytes[4 * kWideMax];
  BOOL defaulted = FALSE;
  int k = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w, n, bytes, sizeof bytes, nullptr,
                              &defaulted);
  return k > 0 && !defaulted;
}

}  // namespace

bool ask_locale_japanese() {
  return GetConsoleOutputCP() == 932 || GetACP() == 932 ||
         PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

bool ask_can_show(const char* utf8) {
  return is_console(out()) || can_show_in(file_code_page(), utf8);
}

void ask_write(const char* utf8, std::size_t n) { put_from(CP_UTF8, utf8, n); }

// The C runtime hands the arguments over in the ANSI code page.
void ask_write_arg(const char* s, std::size_t n) { put_from(CP_ACP, s, n); }

bool ask_input_echoed() { return is_console(GetStdHandle(STD_INPUT_HANDLE)); }

// Standard error as the cause lines have it: a console gets the texts as
// UTF-16; a file or a pipe gets them in the ANSI code page, through the C
// runtime's stream.

namespace {

bool err_broken = false;
// How much of an argument a line shows.
constexpr int kArgShown = 200;

HANDLE err() { return GetStdHandle(STD_ERROR_HANDLE); }

void err_put_wide(const wchar_t* w, int n) {
  if (err_broken || n <= 0) return;
  HANDLE h = err();
  if (is_console(h)) {
    std::fflush(stderr);
    DWORD put;
    if (!WriteConsoleW(h, w, static_cast<DWORD>(n), &put, nullptr)) err_broken = true;
    return;
  }
  char bytes[4 * kWideMax];
  int k = WideCharToMultiByte(CP_ACP, 0, w, n, bytes, sizeof bytes, nullptr, nullptr);
  if (k <= 0 || std::fwrite(bytes, 1, static_cast<std::size_t>(k), stderr) !=
                    static_cast<std::size_t>(k))
    err_broken = true;
}

}  // namespace

bool err_can_show(const char* utf8) { return is_console(err()) || can_show_in(GetACP(), utf8); }

void err_write(const char* utf8, std::size_t n) {
  if (n == 0) return;
  wchar_t w[kWideMax];
  int k = MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(n), w, kWideMax);
  if (k > 0) err_put_wide(w, k);
}

void err_write_arg(const char* s) {
  // The C runtime hands the arguments over in the ANSI code page; whole
  // characters only, as that code page has them.
  int n = 0;
  while (s[n] != '\0' && n < kArgShown)
    n += IsDBCSLeadByte(static_cast<BYTE>(s[n])) && s[n + 1] != '\0' ? 2 : 1;
  wchar_t w[kWideMax];
  int k = n > 0 ? MultiByteToWideChar(CP_ACP, 0, s, n, w, kWideMax) : 0;
  for (int i = 0; i < k; i++)
    if (w[i] < 0x20 || w[i] == 0x7F) w[i] = L'?';
  err_put_wide(w, k);
  if (s[n] != '\0') err_put_wide(L"...", 3);
}

void err_flush() {
  if (std::fflush(stderr) != 0) err_broken = true;
}

void arg_to_utf8(const char* s, char* out, std::size_t cap) {
  out[0] = '\0';
  wchar_t w[kWideMax];
  int k = MultiByteToWideChar(CP_ACP, 0, s, -1, w, kWideMax);
  if (k <= 0) return;
  // Whole characters that fit, ended by the NUL.
  int n = k - 1;
  int bytes;
  while ((bytes = WideCharToMultiByte(CP_UTF8, 0, w, n, out, static_cast<int>(cap) - 1,
                                      nullptr, nullptr)) <= 0 && n > 0)
    n--;
  out[bytes > 0 ? bytes : 0] = '\0';
}
