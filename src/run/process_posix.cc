// The process set-up on POSIX systems.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/console.h"
#include "run/run.h"

namespace {

// The signals that end the program at the user's or the system's request,
// while the cursor may be hidden.
const int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The cursor goes back on and the signal then ends the program as it
// would have without this handler.
extern "C" void on_end_signal(int sig) {
  console_restore();
  signal(sig, SIG_DFL);
  raise(sig);
}

void catch_end_signals() {
  for (int sig : kEndSignals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0) continue;
    // A signal the caller chose to ignore stays ignored.
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_end_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
  }
}

// A standard stream that is not open would be taken by the next file the
// job opens, and the status texts would be written into temp.txt.
void open_missing_streams() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is fd itself, the ones below being open.
    int n = open("/dev/null", O_RDWR);
    if (n >= 0 && n != fd) close(n);
  }
}

}  // namespace

void process_setup() {
  open_missing_streams();
  // A reader of the status that goes away must not end the job: the write
  // fails instead, and the status line is given up.
  signal(SIGPIPE, SIG_IGN);
  // Past a file-size limit a write is to fail like any other, not to kill
  // the run with temp.txt half written.
  signal(SIGXFSZ, SIG_IGN);
  catch_end_signals();
}

const char kUsageExitStatus[] =
    "Exit status:\n"
    "    0  jwc_temp.txt replaced by the result\n"
    "    1  an error; jwc_temp.txt unchanged\n"
    "    2  jwc_temp.txt replaced, but the directory could not be synced\n"
    "  255  jwc_temp.txt could not be replaced; the result stays in temp.txt\n"
    "128+N  ended by signal N: 130 Ctrl-C, 129 hangup, 131 quit,\n"
    "       143 terminate, 139 a crash\n";
