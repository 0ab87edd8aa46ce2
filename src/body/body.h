// The body rewrite: the second pass from the token after the header to the
// end of the input, record by record into the copies in temp.txt, with the
// counter of every token on the status line. It runs on this thread, or,
// where the output is large, on threads of its own: workers and the writer
// (pipeline.h), the ranges of the input read ahead and resolved in order
// (ranges.h), the tasks and chunks they share and their hand-overs
// (work.h), and the threads, the lock and the signals they wait for, and
// the number of workers a run gets (threads.h). Whatever the number of threads,
// temp.txt gets the same bytes, the status line the same counters and the
// run the same status. What a record is, and the arithmetic and the lines
// of its copies, are grid's (grid.h); the bytes are exchange's and the
// file calls files'. The body returns a status and run decides what it
// means: nothing here ends the program.
#ifndef PLEXAR_BODY_BODY_H_
#define PLEXAR_BODY_BODY_H_

#include "exchange/status.h"
#include "run/job.h"

/// Rewrites the body of job->fpi into job->fpo and returns how it ended.
/// The workers come from asked, the value of PLEXAR_THREADS (nullptr when
/// it is not set), and from the size of the input, input_bytes
/// (body_workers); when the threads cannot be started, the body is
/// rewritten on this thread.
Status rewrite_body(CopyJob* job, const char* asked, long long input_bytes);

/// The body rewritten on this thread, token by token: what every thread
/// count is held to. The counter of each token goes to the status line
/// before its copies are written.
Status copy_body(CopyJob* job);

#endif  // PLEXAR_BODY_BODY_H_
