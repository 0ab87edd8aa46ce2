// Runs a command and reports its wall time and peak resident memory.
//
//   plexar_runrss COMMAND [ARGS...]
// prints "SECONDS MAXRSS_KIB STATUS CPU_SECONDS" on standard error; the
// command's standard output goes to /dev/null.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: plexar_runrss COMMAND [ARGS...]\n", stderr);
    return 1;
  }
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage ru;
  if (wait4(pid, &status, 0, &ru) != pid) return 1;
  std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
               static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  std::fprintf(stderr, "%.6f %ld %d %.6f\n", d.count(), ru.ru_maxrss, code, cpu);
  return code;
}
