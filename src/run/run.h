// Run control: the process set-up, the order of the whole run, the
// replacement of the exchange file and the exit status. One table in run.cc,
// kOutcomes, turns every status of a run into a message, an exit status and
// a clean-up; plexar_main returns that exit status, or 0 or 1 where nothing
// is run (the usage text, the version, --ask without its answers).
// Besides, only the handlers of the process set-up end the program: on
// POSIX a signal whose default action ends a process (a crash among them)
// ends it by that signal, once an unfinished temp.txt is removed and the
// cursor shown; on Windows a console event ends it after the same clean-up
// with the table's status (130 or 129), and a crash at once with status
// 70. No other module ends the program. The command line is read by
// options.h, and --ask asks for it (ask.h); the body of the second pass is
// body's (body/body.h).
#ifndef PLEXAR_RUN_RUN_H_
#define PLEXAR_RUN_RUN_H_

#include <cstdint>

#include "exchange/status.h"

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
