// The threads of the body rewrite: how many workers a run gets, how a
// thread of it is started, and the one lock its threads share with the
// signals they wait for. The choice is made once per run, from
// PLEXAR_THREADS or from the processors the process may use and the size
// of the output to come; it changes how the output is made, never a byte
// of it. The threads, the lock and the signals are the system's own
// objects, made and used without any memory of the program's: where that
// runs out, a thread is not started, and nothing else fails.
#ifndef PLEXAR_BODY_THREADS_H_
#define PLEXAR_BODY_THREADS_H_

#include <cstddef>
#include <cstdint>

/// More workers than this buy nothing: one thread parses and one writes.
constexpr int kMaxWorkers = 8;
/// The threads a body rewrite starts at most: the workers and the one that
/// starts the disk's write-back.
constexpr int kMaxThreads = kMaxWorkers + 1;
/// The stack of each, which needs a few kilobytes.
constexpr std::size_t kThreadStack = 256 << 10;

/// The output of a body of input_bytes with the counts m and n, roughly:
/// every record becomes (m+1)(n+1)-1 copies, none for a negative count,
/// and a copy line is about as long as the record's own line. At most
/// LLONG_MAX.
long long estimated_output(long long input_bytes, int16_t m, int16_t n);

/// The workers for a body whose output is about output_bytes, in a process
/// that may use cores processors: 1 for the single-threaded rewrite, else 2
/// to kMaxWorkers. asked, the value of PLEXAR_THREADS (nullptr when it is
/// not set), decides when it is a whole number from 1 up (more than
/// kMaxWorkers counts as kMaxWorkers); otherwise the threads are used only
/// where the output is large enough to pay for them, as many as the
/// processors allow.
int body_workers(const char* asked, long long output_bytes, int cores);

/// The processors this process may run on, at least 1. One implementation
/// per platform.
int usable_cores();

/// Starts thread number slot (below kMaxThreads) running fn(arg) in the
/// program's floating-point environment (fp_thread_setup), which a new
/// thread need not have. On POSIX every signal is blocked in it, so that
/// the handlers of process_setup run on the main thread only. False when
/// no thread could be started. One implementation per platform.
bool start_thread(int slot, void (*fn)(void*), void* arg);
/// Waits for the thread started in slot to end.
void join_thread(int slot);

/// The signals a thread of the body waits for under the lock, one for
/// each kind of waiter.
constexpr int kSignals = kMaxWorkers + 4;
/// Takes and lets go of the lock.
void lock_body();
void unlock_body();
/// Under the lock: lets go of it, waits until signal s is raised (or for
/// no reason: the caller looks again), and takes it again.
void wait_body(int s);
/// Wakes one thread waiting for signal s, or all of them.
void raise_body(int s);
void raise_body_all(int s);

/// What a thread that start_thread starts runs.
void thread_entry(void (*fn)(void*), void* arg);

#endif  // PLEXAR_BODY_THREADS_H_
