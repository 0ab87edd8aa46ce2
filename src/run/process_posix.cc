// The process set-up on POSIX systems.

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "console/console.h"
#include "files/files.h"
#include "run/run.h"

namespace {

// The signals whose default action ends the process, bar SIGKILL, which
// cannot be caught, and SIGPIPE and SIGXFSZ, which the run ignores (a write
// fails instead; sent by another program, they do nothing). The real-time
// signals end it too, and so do the C library's own; they are added below.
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

// The system's own calls beneath sigaction, sigprocmask and raise (Linux),
// which the C library's wrappers refuse for the signals it keeps for itself
// (below). The kernel's signal set is 64 bits, bit n - 1 for signal n; its
// record of an action is taken and given whole, its layout being the
// architecture's own, and only its first word, the handler, is read.
struct KernelAction {
  alignas(16) unsigned char bytes[64];
};
constexpr std::size_t kKernelSetBytes = sizeof(uint64_t);

bool kernel_action(int sig, const KernelAction* act, KernelAction* old) {
  return syscall(SYS_rt_sigaction, sig, act, old, kKernelSetBytes) == 0;
}

void kernel_mask(int how, uint64_t set) {
  syscall(SYS_rt_sigprocmask, how, &set, nullptr, kKernelSetBytes);
}

uint64_t bit(int sig) { return uint64_t{1} << (sig - 1); }

// The signals between the classic ones and SIGRTMIN, which the C library
// keeps for itself (glibc: 32 for thread cancellation, 33 for the
// broadcast that makes a set*id call hold for every thread). It gives them
// no handler of a program's, and their default action ends the process.
bool libc_signal(int sig) {
#ifdef __SIGRTMIN
  return sig >= __SIGRTMIN && sig < SIGRTMIN;
#else
  (void)sig;
  return false;
#endif
}

void default_action(int sig) {
  if (libc_signal(sig)) {
    KernelAction dfl;
    std::memset(&dfl, 0, sizeof dfl);  // SIG_DFL, no flags, no mask
    kernel_action(sig, &dfl, nullptr);
  } else {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
  kernel_mask(SIG_UNBLOCK, bit(sig));
}

void raise_again(int sig) {
  if (libc_signal(sig)) {
    syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), sig);
  } else {
    raise(sig);
  }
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
// when the handler returns, and then takes its default action. No other
// signal may come between, not even one of those the handler's mask cannot
// name.
extern "C" void on_end_signal(int sig) {
  kernel_mask(SIG_BLOCK, ~uint64_t{0});
  abandon_result();
  console_restore();
  default_action(sig);
  raise_again(sig);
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

bool catch_signal(int sig, void (*handler)(int)) {
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) != 0) return false;
  // A signal the caller chose to ignore stays ignored, and one that already
  // has a handler (a sanitizer's) keeps it.
  if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return false;
  set_handler(sig, handler);
  return true;
}

// The C library's own signals get the action that the signal like gets
// (its mask, its flags and the C library's return path from a handler
// among it), copied as the kernel keeps it, while they have no handler
// and are not ignored. plexar neither cancels threads nor calls set*id;
// the C library puts its own handler on them when it would need one
// (glibc: 33 at the first pthread_create, 32 at the first pthread_cancel),
// and start_thread (body/threads_posix.cc) and run_readers
// (files/reread_posix.cc) put this one back as they start their threads:
// sent by another program, they end the process as before.
void catch_libc_signals(int like) {
  KernelAction action;
  if (!kernel_action(like, nullptr, &action)) return;
  void (*dfl)(int) = SIG_DFL;
  for (int sig = 1; sig < 64; sig++) {
    KernelAction now;
    if (!libc_signal(sig) || !kernel_action(sig, nullptr, &now)) continue;
    if (std::memcmp(now.bytes, &dfl, sizeof dfl) != 0) continue;
    kernel_action(sig, &action, nullptr);
  }
}

void catch_signals() {
  sigemptyset(&handled);
  for (int sig : kEndSignals) sigaddset(&handled, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) sigaddset(&handled, sig);
  sigaddset(&handled, SIGTSTP);
  sigaddset(&handled, SIGCONT);
  int caught = 0;
  for (int sig : kEndSignals)
    if (catch_signal(sig, on_end_signal) && caught == 0) caught = sig;
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) catch_signal(sig, on_end_signal);
  if (caught != 0) catch_libc_signals(caught);
  catch_signal(SIGTSTP, on_stop_signal);
  catch_signal(SIGCONT, on_continue);
}

// A standard stream that is not open would be taken by the next file the
// job opens, and the status texts would be written into temp.txt. The null
// device takes its place, opened the other way, so that the stream still
// fails as a closed one does (EBADF): --help to a closed standard output
// says that it could not be written.
void open_missing_streams() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is fd itself, the ones below being open.
    int n = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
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

const char kUsageExitStatusJapanese[] =
    "終了ステータス:\n"
    "    0  jwc_temp.txt を結果で置き換えました\n"
    "    1  エラーのため中止しました。jwc_temp.txt は元のままです\n"
    "    2  jwc_temp.txt を置き換えましたが、ディレクトリを同期できませんでした\n"
    "  255  jwc_temp.txt を置き換えられませんでした。結果は temp.txt にあります\n"
    "128+N  シグナル N で終了しました（130 Ctrl-C、129 ハングアップ、\n"
    "       131 SIGQUIT、143 SIGTERM、139 異常終了）\n";
