// The body of the second pass rewritten by several threads: this one
// writes temp.txt; the workers read the input's ranges ahead, resolve them
// in order and format the copies of the tasks they give (work.h). The
// bytes of temp.txt, the counters and the way the body ends are those of
// the single-threaded rewrite (copy_body, body.h), whatever the number of
// workers: the writer takes the tasks in the order of the input, writes
// their chunks to temp.txt as they are, and stops at the first fault,
// failed write or end that the single-threaded rewrite meets.
#ifndef PLEXAR_BODY_PIPELINE_H_
#define PLEXAR_BODY_PIPELINE_H_

#include "exchange/status.h"
#include "run/job.h"

/// Rewrites the body of job->fpi, from the token after the header, into
/// job->fpo with workers workers (2 or more), and returns how it ended.
/// The counter of every token goes to the status line, on this thread, in
/// order, once the token's copies are written: the values of the
/// single-threaded rewrite, up to the token the copies stop at. *ran is
/// false when the threads could not be started: then nothing was read or
/// written, and the single-threaded rewrite is to do the body.
Status copy_body_threaded(CopyJob* job, int workers, bool* ran);

#endif  // PLEXAR_BODY_PIPELINE_H_
