// How many workers the body rewrite of a run gets.

#include "body/threads.h"

#include <climits>

#include "exchange/fpfaults.h"

namespace {

// Below this much output (estimated) the single-threaded rewrite is as
// fast: starting the threads and filling their pipeline cost about what
// they save (measured on Linux, side by side with four workers: 10,000
// records, 3.1 MB of output, took 1.14 of the single-threaded time, 20,000
// records, 6.2 MB, 0.82; Wine starts threads more slowly still).
constexpr long long kThreadsFrom = 4ll << 20;
// The default: the writer of temp.txt is the slowest part, and four
// workers keep up with it (on a million records on 15 cores, at load 0.4,
// two workers took 1.42 of the time of the strong floor of bench/, four
// 1.10); more only wait for it, and their wake-ups cost (eight took 1.37).
// Three at least, even on two processors, where a worker waiting for a
// chunk leaves its processor to the others (a million records, taskset -c
// 0,1, load 10: two workers took 0.79 of the single-threaded time, three
// 0.71; on four processors, at load 7, three took 0.83 of two's time).
constexpr int kFewestWorkers = 3;
constexpr int kDefaultWorkers = 4;

// PLEXAR_THREADS as a whole number from 1 up, or 0 when it is not set or
// is anything else.
int threads_asked(const char* s) {
  if (s == nullptr || *s == '\0') return 0;
  long n = 0;
  for (; *s != '\0'; s++) {
    if (*s < '0' || *s > '9') return 0;
    if (n < kMaxWorkers) n = n * 10 + (*s - '0');
  }
  if (n < 1) return 0;
  return n > kMaxWorkers ? kMaxWorkers : static_cast<int>(n);
}

}  // namespace

long long estimated_output(long long input_bytes, int16_t m, int16_t n) {
  const long long copies = m < 0 || n < 0 ? 0 : (m + 1ll) * (n + 1ll) - 1;
  if (copies == 0 || input_bytes <= 0) return 0;
  return input_bytes > LLONG_MAX / copies ? LLONG_MAX : input_bytes * copies;
}

int body_workers(const char* asked_text, long long output_bytes, int cores) {
  int asked = threads_asked(asked_text);
  if (asked > 0) return asked;
  if (output_bytes < kThreadsFrom) return 1;
  // Workers pay even on two processors; on one, none do.
  if (cores < 2) return 1;
  int workers = cores - 2;
  if (workers < kFewestWorkers) workers = kFewestWorkers;
  return workers > kDefaultWorkers ? kDefaultWorkers : workers;
}

void thread_entry(void (*fn)(void*), void* arg) {
  fp_thread_setup();
  fn(arg);
}
