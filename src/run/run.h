// Run control: the command line, the order of the whole run, the
// replacement of the exchange file and the exit status. This is the one
// place where a status becomes a message, an exit status and a clean-up.
#ifndef PLEXAR_RUN_RUN_H_
#define PLEXAR_RUN_RUN_H_

#include <cstdint>

#include "exchange/exchange.h"

struct Options {
  double hixf, hiyf;
  int16_t noxi, noyi;
};

enum Parsed {
  ps_run,
  ps_help,
  ps_version,
  ps_overflow,  // a pitch too large for a double
};

/// Reads /x /y /m /n from the arguments after the program name, last to
/// first, so that the first occurrence of an option wins. Arguments that
/// are no option are ignored.
Parsed parse_options(int argc, char** argv, Options* o);

/// The copy job: reads jwc_temp.txt and writes temp.txt.
Status run_grid_copy(double hixf, double hiyf, int16_t noxi, int16_t noyi);

/// The whole program; returns the exit status.
int plexar_main(int argc, char** argv);

#endif  // PLEXAR_RUN_RUN_H_
