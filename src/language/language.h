// The language of what the user reads: the questions of --ask, the usage
// text and the version, the cause line of a failure. One decision for all
// of them, taken here: Japanese where the user's console or locale is
// Japanese and the stream can show Japanese text, English elsewhere. Each
// text that has both forms keeps them side by side where it is written and
// asks text_language which one to write; write_text gets it to the stream
// in the encoding the stream expects. One platform file says how the
// console or the locale is asked and how the text is encoded.
#ifndef PLEXAR_LANGUAGE_LANGUAGE_H_
#define PLEXAR_LANGUAGE_LANGUAGE_H_

#include <cstddef>
#include <cstdio>

enum Language { lang_english, lang_japanese, lang_count };

/// Whether the user's console or locale is Japanese. Windows: the console's
/// output code page or the ANSI code page is 932, or the language of the
/// user interface is Japanese. POSIX: the first of LC_ALL, LC_MESSAGES and
/// LANG that is set begins with "ja".
bool user_japanese();

/// The language of the texts written on the stream (stdout or stderr):
/// Japanese for a Japanese user where the stream shows Japanese text (a
/// console, or a file or a pipe in an encoding that has it), English
/// elsewhere. The Japanese texts keep to the characters that UTF-8,
/// Shift-JIS and code page 932 all have alike (no 〜, −, ‖).
Language text_language(std::FILE* stream);

/// Writes the UTF-8 text on the stream (stdout or stderr), through the C
/// runtime's stream and flushed, in the encoding the stream expects.
/// Windows: a console gets it as UTF-16, a file or a pipe in the console's
/// output code page, or in the ANSI code page when there is no console.
/// POSIX: as it is, or in Shift-JIS under a Shift-JIS locale, as the
/// status line does. False when not all of it was written.
bool write_text(std::FILE* stream, const char* utf8, std::size_t n);

/// Converts a line of standard input (n bytes at in), as a file or a pipe
/// gives it, from the encoding the user's input comes in to UTF-8, into out
/// (cap bytes): Windows: the console's input code page, or the ANSI code
/// page when there is no console; POSIX: the locale's Shift-JIS, or UTF-8
/// as it is. Bytes that are no character of it become U+FFFD. Returns the
/// length, at most cap.
std::size_t input_to_utf8(const char* in, std::size_t n, char* out, std::size_t cap);

/// An argument of the command line in UTF-8, from the encoding the system
/// hands arguments over in (Windows: the ANSI code page; POSIX: the
/// locale's Shift-JIS, or UTF-8 as it is), whole characters as many as fit
/// into out (cap bytes, at least 1), ended by a NUL.
void arg_to_utf8(const char* s, char* out, std::size_t cap);

#endif  // PLEXAR_LANGUAGE_LANGUAGE_H_
