// The console of plexar --ask on Windows: Japanese when the console's
// output code page or the ANSI code page is 932 or the user's language of
// the interface is Japanese. A console gets the texts as UTF-16, which
// reads right whatever its code page; a file or a pipe gets them in the
// console's output code page, as `type` in that console shows them, or,
// without a console, in the ANSI code page.

#include <windows.h>

#include <cstddef>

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

}  // namespace

bool ask_locale_japanese() {
  return GetConsoleOutputCP() == 932 || GetACP() == 932 ||
         PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

bool ask_can_show(const char* utf8) {
  if (is_console(out())) return true;
  UINT cp = file_code_page();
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

void ask_write(const char* utf8, std::size_t n) { put_from(CP_UTF8, utf8, n); }

// The C runtime hands the arguments over in the ANSI code page.
void ask_write_arg(const char* s, std::size_t n) { put_from(CP_ACP, s, n); }

bool ask_input_echoed() { return is_console(GetStdHandle(STD_INPUT_HANDLE)); }
