// What every platform's language file shares: the names of Shift-JIS.

#include "language/language.h"

// Matches a codeset name whole against a fixed list, folding ASCII letters by hand so that the C
// locale plays no part.
bool sjis_codeset(const char* name) {
  static const char* const names[] = {"SHIFT_JIS", "SHIFT-JIS", "SJIS",
                                      "SHIFT_JISX0213", "CP932",
                                      "WINDOWS-31J", "MS_KANJI"};
  for (const char* want : names) {
    const char* a = name;
    const char* b = want;
    for (; *a != '\0' && *b != '\0'; a++, b++) {
      // Only the caller's letter is folded, so the list must stay in upper case.
      char c = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
      if (c != *b) break;
    }
    // Both must end together: "SJIS2" leaves its "2" over and fails.
    if (*a == '\0' && *b == '\0') return true;
  }
  return false;
}
