// The user's language on Windows: Japanese when the console's output code
// page or the ANSI code page is 932 or the user's language of the interface
// is Japanese. A console gets the texts as UTF-16, which reads right
// whatever its code page; a file or a pipe gets them in the console's
// output code page, as `type` in that console shows them, or, without a
// console, in the ANSI code page.

#include <io.h>
#include <windows.h>

#include "language/language.h"

namespace {

// The stream's own handle: whatever the C runtime's descriptor refers to.
HANDLE handle_of(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

bool is_console(HANDLE h) {
  DWORD mode;
  return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0;
}

UINT file_code_page() {
  UINT cp = GetConsoleOutputCP();  // 0 without a console
  return cp != 0 ? cp : GetACP();
}

// A line of text at most, and a whole usage text a line at a time.
constexpr int kWideMax = 1024;

bool put_wide(std::FILE* stream, const wchar_t* w, int n) {
  // Behind what went out through the stream before.
  if (std::fflush(stream) != 0) return false;
  HANDLE h = handle_of(stream);
  DWORD put;
  if (is_console(h)) return WriteConsoleW(h, w, static_cast<DWORD>(n), &put, nullptr) != 0;
  char bytes[4 * kWideMax];
  int k = WideCharToMultiByte(file_code_page(), 0, w, n, bytes, sizeof bytes, nullptr, nullptr);
  return k > 0 && std::fwrite(bytes, 1, static_cast<std::size_t>(k), stream) ==
                      static_cast<std::size_t>(k) &&
         std::fflush(stream) == 0;
}

}  // namespace

bool user_japanese() {
  static const bool japanese = GetConsoleOutputCP() == 932 || GetACP() == 932 ||
                               PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
  return japanese;
}

Language text_language(std::FILE* stream) {
  if (!user_japanese()) return lang_english;
  if (is_console(handle_of(stream))) return lang_japanese;
  UINT cp = file_code_page();
  // UTF-8 has every character, and the call takes no flag for it.
  if (cp == CP_UTF8) return lang_japanese;
  // A code page that has one kana has all the characters of the texts.
  char bytes[8];
  BOOL defaulted = FALSE;
  int k = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, L"\x3042", 1, bytes, sizeof bytes,
                              nullptr, &defaulted);
  return k > 0 && !defaulted ? lang_japanese : lang_english;
}

bool write_text(std::FILE* stream, const char* utf8, std::size_t n) {
  while (n > 0) {
    std::size_t k = 0;
    while (k < n && utf8[k++] != '\n') {
    }
    wchar_t w[kWideMax];
    int m = MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(k), w, kWideMax);
    if (m <= 0 || !put_wide(stream, w, m)) return false;
    utf8 += k;
    n -= k;
  }
  return true;
}

std::size_t input_to_utf8(const char* in, std::size_t n, char* out, std::size_t cap) {
  if (n == 0) return 0;
  UINT cp = GetConsoleCP();  // 0 without a console
  if (cp == 0) cp = GetACP();
  wchar_t w[kWideMax];
  int m = MultiByteToWideChar(cp, 0, in, static_cast<int>(n), w, kWideMax);
  if (m <= 0) return 0;
  int k = WideCharToMultiByte(CP_UTF8, 0, w, m, out, static_cast<int>(cap), nullptr, nullptr);
  return k > 0 ? static_cast<std::size_t>(k) : 0;
}

void arg_to_utf8(const char* s, char* out, std::size_t cap) {
  out[0] = '\0';
  // The C runtime hands the arguments over in the ANSI code page: as much
  // of it as a line shows, in whole characters of that code page.
  constexpr int kArgTaken = 600;
  int n = 0;
  while (s[n] != '\0' && n < kArgTaken)
    n += IsDBCSLeadByte(static_cast<BYTE>(s[n])) && s[n + 1] != '\0' ? 2 : 1;
  if (n == 0) return;
  wchar_t w[kArgTaken + 2];
  int k = MultiByteToWideChar(CP_ACP, 0, s, n, w, kArgTaken + 2);
  if (k <= 0) return;
  // Whole characters that fit, ended by the NUL.
  int bytes;
  while ((bytes = WideCharToMultiByte(CP_UTF8, 0, w, k, out, static_cast<int>(cap) - 1,
                                      nullptr, nullptr)) <= 0 && k > 0)
    k--;
  out[bytes > 0 ? bytes : 0] = '\0';
}
