// Shared by the console's platform files.
#ifndef PLEXAR_CONSOLE_CONSOLE_INTERNAL_H_
#define PLEXAR_CONSOLE_CONSOLE_INTERNAL_H_

#include <cstddef>
#include <cstdint>

/// The Unicode code point of the character that starts at s (Shift-JIS),
/// and its length in bytes in *n. Only the program's own characters are
/// known; any other double-byte character gives U+FFFD.
uint32_t sjis_char(const unsigned char* s, std::size_t left, std::size_t* n);

#endif  // PLEXAR_CONSOLE_CONSOLE_INTERNAL_H_
