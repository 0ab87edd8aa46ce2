// plexar --ask: the four values of a run asked for on the console, in the
// order /x /y /m /n, in Japanese or in English. Each answer is checked by
// the option rules before anything runs; the answers then make the command
// line that runs exactly as if it had been given. The questions and the
// reading are here; one platform file says which language the console or
// locale has and writes the texts in the encoding it expects.
#ifndef PLEXAR_RUN_ASK_H_
#define PLEXAR_RUN_ASK_H_

#include <cstddef>

#include "run/options.h"

/// The program name and the four options.
constexpr int kAskedArgc = 5;

/// The command line that the answers make: "plexar", then /x /y /m /n,
/// each with its value text.
struct AskedCommand {
  char words[kAskedArgc][16];
  char* argv[kAskedArgc + 1];
};

/// Asks for the four values, one answer a line from standard input, with
/// the texts of the options given (texts) as the defaults, and "0" for the
/// others; an empty answer keeps the default. A wrong answer is asked
/// again, after a line that says why. Then shows the command and fills
/// *cmd. False when the input ended first: the message has been shown, and
/// nothing may run.
bool ask_values(const OptionTexts& texts, AskedCommand* cmd);

// The platform's part: ask_posix.cc, ask_win32.cc.

/// Whether the user's console or locale is Japanese.
bool ask_locale_japanese();
/// Whether the UTF-8 text can reach standard output in the encoding that
/// it gets there.
bool ask_can_show(const char* utf8);
/// Writes the UTF-8 text (short: a line at most) to standard output, in
/// that encoding. A failed write gives the texts up; the questions go on.
void ask_write(const char* utf8, std::size_t n);
/// Writes text that came from the command line, in the system's encoding
/// of arguments.
void ask_write_arg(const char* s, std::size_t n);
/// Whether standard input is a console or terminal, which shows each
/// answer as it is typed and ends its line with the user's Enter.
bool ask_input_echoed();

// Standard error, for the lines of ignored.h, in the encoding the cause
// lines have there. A failed write gives the lines up.

/// Whether the UTF-8 text can reach standard error in its encoding.
bool err_can_show(const char* utf8);
/// Writes the UTF-8 text (short: a line at most) to standard error.
void err_write(const char* utf8, std::size_t n);
/// Writes an argument as it was given (in the system's encoding of
/// arguments): a control character as "?", and what passes a few hundred
/// bytes as "...", so that the line stays one line.
void err_write_arg(const char* s);
/// Sends what was written to standard error on its way.
void err_flush();
/// An argument's text in UTF-8, whole characters as many as fit into out
/// (cap bytes, at least 1), ended by a NUL.
void arg_to_utf8(const char* s, char* out, std::size_t cap);

#endif  // PLEXAR_RUN_ASK_H_
