// Threads that leave every signal to the main thread, on POSIX systems:
// the file layer's readers and the body's threads are started this way.
// The handlers of plexar's signals remove temp.txt and end the process;
// they must run on the main thread, between two of its writes, never on a
// thread that only reads or formats.
#ifndef PLEXAR_FILES_QUIET_THREADS_POSIX_H_
#define PLEXAR_FILES_QUIET_THREADS_POSIX_H_

#include <pthread.h>

#include <cstddef>

/// Starts *t running entry(arg) on a stack of stack bytes, with every
/// signal blocked while it is made (the C library's own too, which its
/// mask functions leave out), the caller's mask given back at once, and
/// the actions of the C library's own signals as they were before. False
/// when the thread could not be made; the system call makes it, never an
/// allocation that could end the program.
bool start_quiet_thread(pthread_t* t, std::size_t stack, void* (*entry)(void*), void* arg);

/// The first step of such a thread's entry: the C library unblocks its own
/// signals (glibc: 32 and 33) in every thread it starts, whatever the
/// creator's mask, and they are blocked again here.
void block_every_signal();

#endif  // PLEXAR_FILES_QUIET_THREADS_POSIX_H_
