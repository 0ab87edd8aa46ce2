// Runs a command and writes its peak resident memory, in KiB, to a file.
//
//   peak_rss REPORT COMMAND [ARGS...]
//
// The command's standard streams are this program's. The exit status is the
// command's; a command killed by a signal gives 128 plus its number.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: peak_rss REPORT COMMAND [ARGS...]\n", stderr);
    return 2;
  }
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 2;
  }
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    _exit(127);
  }
  int st;
  struct rusage ru;
  if (wait4(pid, &st, 0, &ru) != pid) {
    std::perror("wait4");
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "w");
  if (f == nullptr || std::fprintf(f, "%ld\n", ru.ru_maxrss) < 0 || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return WEXITSTATUS(st);
}
