// plexar --ask: the four values of a run asked for on the console, in the
// order /x /y /m /n, in the user's language (language/language.h). Each
// answer is read as the user types it, full-width digits and signs as the
// ASCII ones, and checked by the option rules before anything runs; the
// answers then make the command line that runs exactly as if it had been
// given. The questions and the checks are here; one platform file reads the
// answers and keeps the questions clear of the status line.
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

/// What reading an answer gave.
enum Answer {
  an_line,      // a line, in the buffer
  an_too_long,  // a line longer than the buffer: wrong, whatever it holds
  an_ended,     // the input ended (or failed) before a line began
};

/// Turns each full-width form of a number in the answer s (n bytes, UTF-8)
/// into its ASCII character, in place, as a Japanese input method types
/// them: the digits ０ to ９, ＋, － (and −, the minus sign
/// that Shift-JIS has in its place), ． and the ideographic space. Returns
/// the new length.
std::size_t narrow_answer(char* s, std::size_t n);

/// One line of standard input as a file or a pipe gives it (bytes, a CR
/// before the line feed dropped), taken into UTF-8 from the encoding the
/// user's input comes in; as ask_read_line.
Answer read_input_line(char* buf, std::size_t cap, std::size_t* n, bool* line_end);

// The platform's part: ask_posix.cc, ask_win32.cc.

/// One line of standard input in UTF-8, without its line end, into buf
/// (cap bytes, n of them used). *line_end tells whether a line end ended
/// it (the last line of the input may have none).
Answer ask_read_line(char* buf, std::size_t cap, std::size_t* n, bool* line_end);
/// Writes text that came from the command line, in the system's encoding
/// of arguments. False when the write failed.
bool ask_write_arg(const char* s, std::size_t n);
/// Whether standard input is a console or terminal, which shows each
/// answer as it is typed and ends its line with the user's Enter.
bool ask_input_echoed();
/// Before the first question: on a console whose cursor is on one of the
/// window's top rows, where the status line is drawn and a failed run's
/// messages come after it, the questions begin below them.
void ask_begin();
/// After the command is shown, the questions, answers and reasons having
/// taken the number of lines given: on a console whose window has scrolled
/// them up into those top rows (more of them than the window has rows),
/// the window scrolls on until it shows none of them, so that nothing is
/// drawn over them.
void ask_end(int lines);

#endif  // PLEXAR_RUN_ASK_H_
