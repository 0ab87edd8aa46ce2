// The Shift-JIS codec of the status texts, which the console's platform
// files use to show them: code points, widths and UTF-8. (Which locales
// are Shift-JIS ones, language/language.h says.)
#ifndef PLEXAR_CONSOLE_SJIS_H_
#define PLEXAR_CONSOLE_SJIS_H_

#include <cstddef>
#include <cstdint>

/// The Unicode code point of the character that starts at s (Shift-JIS),
/// and its length in bytes in *n. Only the program's own characters are
/// known; any other double-byte character gives U+FFFD.
uint32_t sjis_char(const unsigned char* s, std::size_t left, std::size_t* n);

/// How many bytes of the Shift-JIS text s (n bytes) fit in cols columns,
/// a double-byte character taking two and a single byte one. A character
/// that does not fit whole is left out with everything behind it.
std::size_t sjis_fit(const char* s, std::size_t n, int cols);

/// Converts the Shift-JIS text s (n bytes) to UTF-8 in out, whole
/// characters only, as many as fit in cap bytes (at least 3). Returns the
/// bytes written; *used tells how many bytes of s they came from.
std::size_t sjis_to_utf8(const char* s, std::size_t n, char* out,
                         std::size_t cap, std::size_t* used);

#endif  // PLEXAR_CONSOLE_SJIS_H_
