// The status line on the first screen row: a title, a label and a running
// counter, over three console operations. When standard output is a
// terminal the texts are placed and shown at once; when it is a file or a
// pipe it receives the Shift-JIS texts back to back, and never a control
// code. The platform files decide which, once, in console_open.
#ifndef PLEXAR_CONSOLE_CONSOLE_H_
#define PLEXAR_CONSOLE_CONSOLE_H_

#include <cstddef>
#include <cstdint>

/// Looks once at standard output: terminal or not, and its encoding. A
/// failed write to standard output gives the status line up and never ends
/// the job.
void console_open();
/// POSIX: whether the user's locale has a Shift-JIS character set, by its
/// name (the first of LC_ALL, LC_CTYPE and LANG that is set): then the
/// terminal shows, and the arguments come in, Shift-JIS. The name says it
/// without the locale's files, which need not be there, nor of the C
/// library's version that the program was built with.
bool console_locale_sjis();
/// Draws a held-back counter, shows the cursor again if it was hidden, and
/// flushes standard output. Called once, on every way out of the program.
void console_close();
/// Shows the cursor again if the status line hid it, at once and without
/// the standard output stream: safe in a signal handler and from another
/// thread, for the ways out that never reach console_close.
void console_restore();
/// After the program was stopped and continued (POSIX, SIGCONT): hides the
/// cursor again if the status line had hidden it, and asks for the status
/// texts to be drawn again, which the shell may have written over. Safe in
/// a signal handler.
void console_resume();
/// Whether a resume has asked for the texts to be drawn again since the
/// last call.
bool console_resumed();
bool console_is_terminal();
/// How many columns of the first row the status line may use, counted from
/// column 1: the visible width of the terminal or console window, or 0 when
/// there is no limit (standard output is no terminal, or its width is not
/// known).
int console_width();

/// With 0, hides the cursor (no other value is used).
void textcursor(int on);
/// Makes the 1-based (column, row) the place of the next text.
void gotoxy(int col, int row);
/// Writes Shift-JIS text from the current place on.
void console_write(const char* sjis, std::size_t n);
/// Everything written so far is on the screen or in the file.
void console_flush();
/// Milliseconds of a steady clock.
int64_t console_ms();

/// The three status steps of the job.
void show_title();
void show_label();
void show_counter(int64_t k);
/// The counters from ... to - 1, one after the other, as show_counter
/// shows each.
void show_counters(int64_t from, int64_t to);
/// Draws a counter that was held back and flushes: called before any
/// message, so that the message lands behind the last status text.
void status_flush();

#endif  // PLEXAR_CONSOLE_CONSOLE_H_
