// Runs a command and reports what it took: wall time, peak resident memory
// and CPU time. The benchmarks and the memory test both measure with it.
//
//   plexar_runrss REPORT COMMAND [ARGS...]
//
// Once the command has ended, the file REPORT gets one line
// "SECONDS MAXRSS_KIB STATUS CPU_SECONDS" (CPU time is user plus system).
// The command's standard streams are this program's. The exit status is the
// command's: 128 plus the signal's number for a command killed by one, 127
// for one that cannot be started. When the meter itself fails it says why
// on standard error, writes no report and exits 2.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: plexar_runrss REPORT COMMAND [ARGS...]\n", stderr);
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 2;
  }
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    _exit(127);
  }
  int st = 0;
  struct rusage ru;
  if (wait4(pid, &st, 0, &ru) != pid) {
    std::perror("wait4");
    return 2;
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - t0;
  const int status = WIFSIGNALED(st) ? 128 + WTERMSIG(st) : WEXITSTATUS(st);
  const double cpu =
      static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
      static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  std::FILE* f = std::fopen(argv[1], "w");
  bool written = f != nullptr &&
      std::fprintf(f, "%.6f %ld %d %.6f\n", wall.count(), ru.ru_maxrss, status, cpu) > 0;
  if (f != nullptr && std::fclose(f) != 0) written = false;
  if (!written) {
    std::perror(argv[1]);
    return 2;
  }
  return status;
}
