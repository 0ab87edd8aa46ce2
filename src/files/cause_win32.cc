// The line that names a failure's cause, on Windows: in the user's
// language (language/language.h), with the system's text for the error
// code in that language where Windows has it, written as the console or a
// file expects it.

#include <windows.h>

#include <cstdio>

#include "files/cause_texts.h"
#include "files/files.h"
#include "files/shared.h"
#include "language/language.h"

using files_shared::failure;

namespace {

// The system's text for the error code, in UTF-8 (into reason, cap bytes),
// without the line end and final full stop (U+3002 in Japanese): in the
// line's language if Windows has that text, else in the user's.
void system_text(Language lang, char* reason, std::size_t cap) {
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const LANGID want = lang == lang_japanese ? MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN)
                                            : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  wchar_t w[512];
  DWORD n = FormatMessageW(flags, nullptr, failure.err, want, w, 512, nullptr);
  if (n == 0) n = FormatMessageW(flags, nullptr, failure.err, 0, w, 512, nullptr);
  while (n > 0 && (w[n - 1] == L'\r' || w[n - 1] == L'\n' || w[n - 1] == L' ' ||
                   w[n - 1] == L'.' || w[n - 1] == L'\x3002'))
    n--;
  int k = n == 0 ? 0
                 : WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(n), reason,
                                       static_cast<int>(cap) - 1, nullptr, nullptr);
  if (k > 0) {
    reason[k] = '\0';
    return;
  }
  char english[32];
  std::snprintf(english, sizeof english, "error %lu", static_cast<unsigned long>(failure.err));
  if (lang != lang_japanese || !cause_japanese(english, reason, cap))
    std::snprintf(reason, cap, "%s", english);
}

}  // namespace

// The C runtime's write leaves the system's code for the failure.
void note_stdout_failure() {
  files_shared::note("standard output", "cannot write", GetLastError());
}

void report_failure() {
  if (!failure.set) return;
  const Language lang = text_language(stderr);
  char reason[1024] = "";
  if (failure.why == nullptr) system_text(lang, reason, sizeof reason);
  char line[2048];
  std::size_t n = files_shared::cause_line(line, sizeof line, lang, reason);
  if (n == 0) return;
  write_text(stderr, line, n);
}
