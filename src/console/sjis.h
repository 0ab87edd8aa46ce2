// The Shift-JIS codec of the status texts, which the console's platform
// files use to show them: code points, widths and UTF-8; the names of
// Shift-JIS character sets; and any text in Shift-JIS, for the texts
// written to a Shift-JIS terminal on POSIX systems.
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

/// The code point of the UTF-8 character at s (left bytes, at least 1), its
/// length in *n; *n is 0 for a byte that starts no whole character in its
/// shortest form.
uint32_t utf8_char(const unsigned char* s, std::size_t left, std::size_t* n);
/// Writes the code point (below U+10000) in UTF-8 into out (3 bytes at
/// least); returns its length.
std::size_t utf8_put(uint32_t cp, char* out);

/// Whether a character set's name names Shift-JIS or one of its
/// extensions, in which the texts are shown as they are. Case, "-" and "_"
/// do not count, as in a locale's name.
bool sjis_codeset(const char* name);
/// Whether the locale name (such as ja_JP.SJIS) gives a Shift-JIS
/// character set: the part between "." and "@".
bool sjis_locale_name(const char* name);

// Any character of JIS X 0208 (sjis_encode.cc).

/// The UTF-8 text (n bytes) in Shift-JIS, into out (cap bytes), its length
/// in *len. False when a character has no Shift-JIS code, the text is no
/// UTF-8 or out is too small.
bool utf8_to_sjis(const char* utf8, std::size_t n, char* out, std::size_t cap,
                  std::size_t* len);
/// The code point of the double-byte Shift-JIS character lead trail, or
/// U+FFFD when JIS X 0208 has none. Slow: for a few characters.
uint32_t sjis_jis_char(unsigned char lead, unsigned char trail);

#endif  // PLEXAR_CONSOLE_SJIS_H_
