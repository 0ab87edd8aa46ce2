// Runs a command with every signal at its default action and none blocked,
// but for the signal IGNORED, when given, which it ignores:
//
//   plexar_default_signals [-i IGNORED] COMMAND [ARG...]
//
// A caller may hand signals down ignored (GNU make does so with 32 and 33,
// which the C library keeps for itself), and a shell cannot take an
// inherited ignore back; the test of what a signal does to plexar needs
// the signal as the system has it. The C library's calls refuse 32 and 33,
// so the system calls themselves are used (Linux).

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  int ignored = 0;
  if (argc > 2 && std::strcmp(argv[1], "-i") == 0) {
    ignored = std::atoi(argv[2]);
    argv += 2;
    argc -= 2;
  }
  if (argc < 2) {
    std::fputs("usage: plexar_default_signals [-i IGNORED] COMMAND [ARG...]\n", stderr);
    return 2;
  }
  // The kernel's record of an action, all zeros: SIG_DFL, no flags, no
  // mask. Its layout is the architecture's own; zeros are the default on
  // every one.
  alignas(16) unsigned char dfl[64];
  std::memset(dfl, 0, sizeof dfl);
  for (int sig = 1; sig <= 64; sig++) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    syscall(SYS_rt_sigaction, sig, dfl, nullptr, sizeof(uint64_t));
  }
  // The handler word comes first in the record on every architecture.
  if (ignored != 0) {
    alignas(16) unsigned char ign[64];
    std::memset(ign, 0, sizeof ign);
    void (*h)(int) = SIG_IGN;
    std::memcpy(ign, &h, sizeof h);
    syscall(SYS_rt_sigaction, ignored, ign, nullptr, sizeof(uint64_t));
  }
  uint64_t none = 0;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof none);
  execvp(argv[1], argv + 1);
  std::perror("plexar_default_signals");
  return 127;
}
