// The body rewrite: the number of threads, and the token loop on this one.

#include "body/body.h"

#include "body/pipeline.h"
#include "body/threads.h"
#include "console/console.h"
#include "grid/grid.h"

Status rewrite_body(CopyJob* job, const char* asked, long long input_bytes) {
  const int workers =
      body_workers(asked, estimated_output(input_bytes, job->noxi, job->noyi), usable_cores());
  job->k = 0;
  Status st = st_ok;
  bool ran = false;
  if (workers > 1) st = copy_body_threaded(job, workers, &ran);
  if (!ran) st = copy_body(job);
  // A counter held back on a terminal is shown when the body ends, not
  // only after temp.txt has been synced and renamed.
  if (st == st_ok) status_flush();
  return st;
}

Status copy_body(CopyJob* job) {
  BodyRecord rec;
  Status st;
  while (next_record(job, &rec, &st)) {
    show_counter(job->k);
    job->k++;
    if (st == st_ok) st = copy_record(job, &rec);
    if (st != st_ok) return st;
    if (job->fpo.failed) return st_not_written;
  }
  return st;
}
