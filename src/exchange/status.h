// How a step of the run ended: the one status that every step returns.
// Only run/ turns a status into a message, an exit status and a clean-up,
// by one table that has a row for each.
#ifndef PLEXAR_EXCHANGE_STATUS_H_
#define PLEXAR_EXCHANGE_STATUS_H_

enum Status {
  st_ok = 0,        // on to the next step; at the end, jwc_temp.txt replaced
  st_not_synced,    // replaced, but the directory could not be synced
  st_not_replaced,  // the result is complete, but it could not take the place
                    // of jwc_temp.txt
  st_not_open,      // a file could not be opened or is not a regular file, or
                    // the exchange could not be locked
  st_not_read,      // reading jwc_temp.txt failed after it was opened, or
                    // another program changed it meanwhile
  st_not_written,   // a write, flush, sync or close of temp.txt failed
  st_no_separator,  // the input ended before a line that is exactly "#"
  st_no_memory,     // a long rest of line could not get a buffer
  st_domain,        // floating-point faults
  st_divide_by_0,
  st_overflow,
  st_interrupted,   // Ctrl-C or Ctrl-Break (Windows)
  st_hung_up,       // the console window closed, or the session ended (Windows)
  st_count,         // not a status: the number of them
};

#endif  // PLEXAR_EXCHANGE_STATUS_H_
