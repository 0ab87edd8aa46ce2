// Run control: the process set-up, the command line, the order of the
// whole run, the replacement of the exchange file and the exit status. One
// table in run.cc turns every status into a message, an exit status and a
// clean-up; nothing else ends the program.
#ifndef PLEXAR_RUN_RUN_H_
#define PLEXAR_RUN_RUN_H_

#include <cstddef>
#include <cstdint>

#include "exchange/status.h"

struct Options {
  double hixf, hiyf;
  int16_t noxi, noyi;
};

enum Parsed {
  ps_run,
  ps_help,      // /? -? -h or --help, anywhere: the usage text, nothing else
  ps_version,   // --version anywhere (and no help request)
  ps_ask,       // --ask anywhere: the four values are asked for on the console
  ps_overflow,  // a pitch too large for a double
};

/// The option letters in the order of OptionTexts, and of the questions of
/// --ask.
inline constexpr char kOptionLetters[] = "xymn";
constexpr int kOptionCount = 4;

/// The value text that each option's value was read from, as the option
/// reader cut it (at most ten characters), or the empty text and given
/// false for an option that was not given.
struct OptionTexts {
  char text[kOptionCount][11];
  bool given[kOptionCount];
};

/// Reads /x /y /m /n from the arguments after the program name, last to
/// first, so that the first occurrence of an option wins. Arguments that
/// are no option are ignored. The texts the values came from go to *t,
/// unless t is null.
Parsed parse_options(int argc, char** argv, Options* o, OptionTexts* t = nullptr);

/// Whether s (n bytes) is a pitch that /x or /y would read whole: at most
/// ten characters, every one of them part of one finite number.
bool whole_pitch(const char* s, std::size_t n);
/// Whether s (n bytes) is a count that /m or /n would read whole, from 0 to
/// 32767: at most ten characters, an optional sign and digits only.
bool whole_count(const char* s, std::size_t n);

/// The copy job: reads jwc_temp.txt and writes temp.txt.
Status run_grid_copy(double hixf, double hiyf, int16_t noxi, int16_t noyi);

/// The whole program; returns the exit status.
int plexar_main(int argc, char** argv);

/// The exit status of a way out, from the one table of them: for the ways
/// out that do not return through plexar_main.
int exit_status_of(Status st);

/// Sets the process up, once, before anything else runs: standard streams
/// that are not open are opened on the null device, so that no file of the
/// job can take their place; no signal or dialog ends the job over a
/// failed write or a crash; every signal or console event that ends the
/// program first removes an unfinished temp.txt and shows the cursor again.
/// One implementation per platform.
void process_setup();

/// The exit statuses of this platform, the last part of the usage text.
extern const char kUsageExitStatus[];

/// Windows: what the set-up's console-control handler does, on the thread
/// the system starts for it. For Ctrl-C and Ctrl-Break (status 130), a
/// closed console window, a logoff or a shutdown (129), an unfinished
/// temp.txt is removed, the cursor is shown and the process ends with that
/// status, neither 0 nor negative, so that a batch file's
/// `if errorlevel 1` sees it. Returns false, doing nothing, for any other
/// event.
bool end_on_console_event(unsigned long ev);

#endif  // PLEXAR_RUN_RUN_H_
