// The process set-up on POSIX systems.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/console.h"
#include "files/files.h"
#include "run/run.h"

namespace {

// The signals whose default action ends the process, bar SIGKILL, which
// cannot be caught, and SIGPIPE and SIGXFSZ, which the run ignores (a write
// fails instead). The real-time signals end it too; they are added below.
const int kEndSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,
    SIGUSR1, SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGXCPU,   SIGVTALRM,
    SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

sigset_t handled;  // every signal caught here, blocked while a handler runs

void default_action(int sig) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
}

// handler for sig, with every handled signal blocked while it runs.
void set_handler(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sa.sa_mask = handled;
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

// An unfinished temp.txt goes (it is the name that status 255 says holds a
// complete result), the cursor goes back on, and the signal then ends the
// program by its default action, so that the caller sees the usual status.
// A fault such as SIGSEGV, raised by an instruction, comes back at once
// when the handler returns, and then takes its default action.
extern "C" void on_end_signal(int sig) {
  abandon_result();
  console_restore();
  default_action(sig);
  raise(sig);
}

// A stop from the terminal: the cursor is shown while the program is
// stopped, and the stop then happens as it would have. SIGCONT hides the
// cursor again and draws the status anew, which the shell may have
// written over meanwhile.
extern "C" void on_stop_signal(int sig) {
  int saved = errno;
  console_restore();
  default_action(sig);
  raise(sig);
  // Continued.
  set_handler(sig, on_stop_signal);
  errno = saved;
}

extern "C" void on_continue(int) {
  int saved = errno;
  console_resume();
  errno = saved;
}

void catch_signal(int sig, void (*handler)(int)) {
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) != 0) return;
  // A signal the caller chose to ignore stays ignored, and one that already
  // has a handler (a sanitizer's) keeps it.
  if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return;
  set_handler(sig, handler);
}

void catch_signals() {
  sigemptyset(&handled);
  for (int sig : kEndSignals) sigaddset(&handled, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) sigaddset(&handled, sig);
  sigaddset(&handled, SIGTSTP);
  sigaddset(&handled, SIGCONT);
  for (int sig : kEndSignals) catch_signal(sig, on_end_signal);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) catch_signal(sig, on_end_signal);
  catch_signal(SIGTSTP, on_stop_signal);
  catch_signal(SIGCONT, on_continue);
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
  catch_signals();
}

const char kUsageExitStatus[] =
    "Exit status:\n"
    "    0  jwc_temp.txt replaced by the result\n"
    "    1  an error; jwc_temp.txt unchanged\n"
    "    2  jwc_temp.txt replaced, but the directory could not be synced\n"
    "  255  jwc_temp.txt could not be replaced; the result stays in temp.txt\n"
    "128+N  ended by signal N: 130 Ctrl-C, 129 hangup, 131 quit,\n"
    "       143 terminate, 139 a crash\n";
