// Sends a signal to each thread of a process but its main thread, aimed at
// that thread alone (tgkill), as a program that reads the threads' ids
// from /proc can:
//
//   plexar_thread_kill PID SIG
//
// prints the number of threads it reached. Status 0 when it reached at
// least one, 1 when there was none but the main thread, 2 on bad usage.

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: plexar_thread_kill PID SIG\n", stderr);
    return 2;
  }
  long pid = std::strtol(argv[1], nullptr, 10);
  int sig = static_cast<int>(std::strtol(argv[2], nullptr, 10));
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%ld/task", pid);
  DIR* d = opendir(path);
  if (d == nullptr) {
    std::perror("plexar_thread_kill: opendir");
    return 1;
  }
  int reached = 0;
  while (dirent* e = readdir(d)) {
    long tid = std::strtol(e->d_name, nullptr, 10);
    if (tid <= 0 || tid == pid) continue;
    if (syscall(SYS_tgkill, pid, tid, sig) == 0) reached++;
  }
  closedir(d);
  std::printf("%d\n", reached);
  return reached > 0 ? 0 : 1;
}
