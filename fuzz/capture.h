// What the program writes on standard output and standard error during a
// call, caught for a fuzz target's checks. Any failure here is the
// machine's, not plexar's, and stops the target. One implementation per
// platform (capture_posix.cc, capture_win32.cc); neither touches the
// descriptor of standard error that a sanitizer writes its reports to on
// POSIX systems.
#ifndef PLEXAR_FUZZ_CAPTURE_H_
#define PLEXAR_FUZZ_CAPTURE_H_

#include <string>

namespace capture {

/// From now on, standard output and standard error go into the capture,
/// emptied first.
void begin();
/// Ends the capture: out and err get what was written since begin.
void end(std::string* out, std::string* err);

}  // namespace capture

#endif  // PLEXAR_FUZZ_CAPTURE_H_
