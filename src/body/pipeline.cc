// The body rewrite by the threads of the pipeline: the workers, which read
// ranges ahead, read in order where they must and format the tasks, and
// the writer.

#include "body/pipeline.h"

#include <cstring>

#include "body/ranges.h"
#include "body/threads.h"
#include "body/work.h"
#include "console/console.h"
#include "exchange/fpfaults.h"
#include "exchange/reader.h"
#include "exchange/writer.h"
#include "files/files.h"
#include "grid/grid.h"

namespace {

// Each worker's record, which reads its ranges and its records in order,
// and its writer into its chunks.
CopyJob worker_jobs[kMaxWorkers];
Writer chunk_writers[kMaxWorkers];
int worker_ids[kMaxWorkers];

// ---------------------------------------------------------------------------
// A worker: ranges read ahead, and tasks formatted into its own chunks.

// Where a worker's copies of a task go.
struct Sink {
  Task* t;
  int worker;
  Chunk* chunk;      // the one being filled
  std::size_t base;  // the task's bytes in the chunks handed on before it
  int done;          // records of the task complete
};

// The sink of a worker's Writer: a full chunk goes to the writer and a free
// one of the worker's takes its place. Once the writer has stopped, the
// Writer fails, and the copies end at their next line.
void hand_on(Writer* w, void* arg) {
  Sink* s = static_cast<Sink*>(arg);
  s->chunk->len = w->len;
  s->chunk->done = s->done;
  s->base += w->len;
  w->len = 0;
  Chunk* next = nullptr;
  lock_body();
  if (hand_chunk(s->t, s->chunk)) next = take_chunk(s->worker);
  unlock_body();
  if (next == nullptr) {
    w->failed = true;
    return;
  }
  s->chunk = next;
  w->buf = next->bytes;
}

// Sets up the worker's writer for task t; false once the writer has
// stopped.
bool begin_task(Sink* s, Task* t, int worker, Writer* w) {
  lock_body();
  Chunk* c = take_chunk(worker);
  unlock_body();
  if (c == nullptr) return false;
  *s = {t, worker, c, 0, 0};
  wr_init_sink(w, hand_on, s, c->bytes, kChunk);
  // Each task from clear flags, as the single-threaded rewrite has them at
  // every record: a fault ends it.
  fp_clear();
  return true;
}

// The task is formatted: its last chunk goes with it.
void end_task(Sink* s, Writer* w) {
  s->chunk->len = w->len;
  s->chunk->done = s->done;
  lock_body();
  task_formatted(s->t, s->chunk);
  unlock_body();
}

// The record just written to w, whose copies ended with st, is the next of
// t; false when a fault ended them, which ends the task.
bool record_written(Task* t, Sink* s, const Writer* w, Status st) {
  t->end[t->records++] = s->base + w->len;
  if (st != st_ok) {
    t->fault = st;
    t->fault_at = t->records - 1;
    return false;
  }
  s->done = t->records;
  return true;
}

void format_records(Task* t, int worker) {
  Writer* w = &chunk_writers[worker];
  Sink s;
  if (!begin_task(&s, t, worker, w)) return;
  const Range* g = t->range;
  Cell at = {0, 0, 0.0f, 0.0f};
  for (int r = t->r0; r < t->r1; r++) {
    const BodyRecord rec = known_record(g, r);
    Status st = t->c1 > 0 ? write_cells(&rec, work.m, work.n, t->c0, t->c1, w, &at)
                          : write_copies(&rec, work.m, work.n, w, &at);
    if (w->failed) return;  // the writer has stopped
    if (!record_written(t, &s, w, st)) break;
  }
  end_task(&s, w);
}

// The reading in order from where range t->range's records ran past its
// end: record by record, each formatted as it is read, as the
// single-threaded rewrite does, until the next token is the first one of a
// later range that was read ahead; the ranges between are dropped.
void read_in_order(Task* t, int worker) {
  CopyJob* wj = &worker_jobs[worker];
  Writer* w = &chunk_writers[worker];
  Range* g = t->range;
  Sink s;
  if (!begin_task(&s, t, worker, w)) return;
  set_carry(wj, g->resume_carry);
  Reader* r = &wj->fpi;
  InOrder src;
  start_in_order(r, &src, g, g->resume_at);
  Range* synced = nullptr;
  int64_t k = t->first_k;
  Cell at = {0, 0, 0.0f, 0.0f};
  for (;;) {
    if (!rd_skip_space(r)) {
      t->stop = r->failed ? st_not_read : st_ok;
      t->last = true;
      break;
    }
    // A token that is the first one of a later range read ahead ends the
    // reading in order.
    lock_body();
    synced = in_order_meets(&src, src.base + static_cast<int64_t>(r->pos));
    unlock_body();
    if (synced != nullptr) break;
    next_token(r, &wj->buf1);
    k++;
    BodyRecord rec;
    Status st = read_record(wj, &rec);
    if (st != st_ok) {
      t->stop = st;
      t->stop_counted = true;
      t->last = true;
      break;
    }
    st = write_copies(&rec, work.m, work.n, w, &at);
    if (w->failed) return;  // the writer has stopped
    if (!record_written(t, &s, w, st)) break;
    t->counters = t->records;
    if (t->records == kRangeRecords) {
      // The task is full: the reading goes on in the next one.
      Chunk* c = s.chunk;
      c->len = w->len;
      c->done = s.done;
      lock_body();
      task_formatted(t, c);
      Task* next = next_task_in_order(t);
      Chunk* fresh = next != nullptr ? take_chunk(worker) : nullptr;
      unlock_body();
      if (fresh == nullptr) return;
      t = next;
      s = {t, worker, fresh, 0, 0};
      wr_init_sink(w, hand_on, &s, fresh->bytes, kChunk);
    }
  }
  s.chunk->len = w->len;
  s.chunk->done = s.done;
  lock_body();
  task_formatted(t, s.chunk);
  in_order_done(&src, synced, carry_of(wj), k);
  unlock_body();
}

void run_task(Task* t, int worker) {
  switch (t->kind) {
    case tk_records:
      format_records(t, worker);
      break;
    case tk_in_order:
      read_in_order(t, worker);
      break;
    case tk_end:
      lock_body();
      task_formatted(t, nullptr);
      unlock_body();
      break;
  }
}

void worker_loop(void* arg) {
  const int id = *static_cast<int*>(arg);
  CopyJob* wj = &worker_jobs[id];
  lock_body();
  for (;;) {
    Task* t;
    Range* g;
    if (!take_work(id, &t, &g)) break;
    if (t != nullptr) {
      unlock_body();
      run_task(t, id);
      lock_body();
    } else if (g != nullptr) {
      unlock_body();
      read_ahead(g, wj);
      lock_body();
      range_read(g);
    } else {
      wait_for_work();
    }
  }
  unlock_body();
}

// ---------------------------------------------------------------------------
// The writer: the tasks' chunks in order into temp.txt, gathered into its
// pieces without a copy, and the counters of the records written.

// The piece being gathered: runs of chunks, and the bytes copied into the
// file writer's own buffer, which come first.
struct Piece {
  WriteSeg seg[kWriteSegs];
  Chunk* held[kWriteSegs];  // the chunk whose last bytes seg[k] holds
  int n;
  std::size_t bytes;        // in the piece
  std::size_t own;          // of them in out->own
};

// After a piece is written: its chunks go back, and the write-back thread
// learns how far temp.txt is written.
void give_back_all(Piece* p, const Writer* out) {
  lock_body();
  for (int k = 0; k < p->n; k++)
    if (p->held[k] != nullptr) give_back(p->held[k]);
  out_written(out->written);
  unlock_body();
}

// Copies the piece's runs into out's own buffer, which holds the first
// bytes of the piece, and gives their chunks back: all of them (worker
// -1), where the runs would be too many for one write or the piece is
// left for the single-threaded writer; or as far as the first chunk of the
// worker that waits for one, which the writer waits for in turn.
void settle(Piece* p, Writer* out, int worker) {
  int k = p->own > 0 ? 1 : 0;
  Chunk* freed[kWriteSegs];
  int nfreed = 0;
  bool done = false;
  for (; k < p->n && !done; k++) {
    std::memcpy(out->own + p->own, p->seg[k].p, p->seg[k].n);
    p->own += p->seg[k].n;
    if (Chunk* c = p->held[k]) {
      freed[nfreed++] = c;
      done = c->owner == worker;
    }
  }
  lock_body();
  for (int i = 0; i < nfreed; i++) give_back(freed[i]);
  unlock_body();
  // The runs not copied move behind the own bytes.
  const int left = p->n - k;
  std::memmove(p->seg + 1, p->seg + k, static_cast<std::size_t>(left) * sizeof p->seg[0]);
  std::memmove(p->held + 1, p->held + k, static_cast<std::size_t>(left) * sizeof p->held[0]);
  p->seg[0] = {out->own, p->own};
  p->held[0] = nullptr;
  p->n = 1 + left;
  if (p->own == 0) {  // nothing at all
    p->n = 0;
  }
}

// Writes the full piece; false when the write failed.
bool write_piece(Piece* p, Writer* out) {
  bool ok = wr_piece(out, p->seg, p->n);
  give_back_all(p, out);
  p->n = 0;
  p->bytes = p->own = 0;
  return ok;
}

// Gathers the len bytes of chunk c into the piece, writing every piece they
// fill. Returns the bytes taken: all of them, or, when a write failed,
// those up to the end of the piece that could not be written. A piece
// written gives its chunks back, c among them once its last bytes are
// written: from then on c is its worker's again, and nothing of it is
// read here.
std::size_t gather(Piece* p, Chunk* c, std::size_t len, Writer* out) {
  std::size_t off = 0;
  while (off < len) {
    if (p->n == kWriteSegs) settle(p, out, -1);
    std::size_t take = len - off;
    if (take > kWriteBuf - p->bytes) take = kWriteBuf - p->bytes;
    p->seg[p->n] = {c->bytes + off, take};
    off += take;
    p->held[p->n] = off == len ? c : nullptr;
    p->n++;
    p->bytes += take;
    if (p->bytes == kWriteBuf && !write_piece(p, out)) return off;
  }
  return off;
}

// The record of t that owns the byte at task offset at, in a chunk that
// was handed on with done records of t complete.
int owner_of(const Task* t, int done, std::size_t at) {
  int r = 0;
  while (r < done && t->end[r] <= at) r++;
  return r;
}

// Returns how the body ended. What is left of the last piece goes back into
// out's buffer, as the single-threaded rewrite leaves it. The counters of
// the tokens written go to the status line, the values the single-threaded
// rewrite gives it, on this thread, which handles the signals.
Status write_out(Writer* out) {
  Piece p;
  p.n = 0;
  p.bytes = p.own = out->len;
  if (p.own > 0) {
    p.seg[0] = {out->own, p.own};
    p.held[0] = nullptr;
    p.n = 1;
  }
  out->len = 0;
  Status st = st_ok;
  for (int64_t seq = 0;; seq++) {
    lock_body();
    Task* t = task_to_write(seq);
    unlock_body();
    std::size_t off = 0;
    bool failed = false;
    for (;;) {
      Chunk* c;
      lock_body();
      NextChunk nc = next_chunk(t, p.n > (p.own > 0 ? 1 : 0), &c);
      unlock_body();
      if (nc == nc_done) break;
      if (nc == nc_starving) {
        settle(&p, out, t->worker);
        continue;
      }
      // What the chunk holds, read before it can go back to its worker.
      const std::size_t len = c->len;
      const int done = c->done;
      const std::size_t taken = gather(&p, c, len, out);
      if (out->failed) {
        // The copies stop at the owner of the last byte of the piece that
        // was not written.
        show_counters(t->first_k, t->first_k + owner_of(t, done, off + taken - 1) + 1);
        failed = true;
        break;
      }
      off += len;
    }
    if (failed) {
      st = st_not_written;
      break;
    }
    if (t->fault != st_ok) {
      show_counters(t->first_k, t->first_k + t->fault_at + 1);
      st = t->fault;
      break;
    }
    show_counters(t->first_k, t->first_k + t->counters);
    if (t->last) {
      if (t->stop_counted) show_counter(t->first_k + t->counters);
      st = t->stop;
      break;
    }
    lock_body();
    task_written(t);
    unlock_body();
  }
  if (!out->failed) {
    settle(&p, out, -1);
    out->len = p.own;
  }
  return st;
}

// The write-back thread: the disk is told to start writing temp.txt back
// every kWriteBack bytes, as the single-threaded writer tells it between
// its writes, but beside the writer, which thus only writes.
void write_back(void* arg) {
  const int fd = *static_cast<int*>(arg);
  lock_body();
  for (;;) {
    long long offset = 0;
    const long long n = writeback_due(&offset);
    if (n == 0) break;
    unlock_body();
    start_writeback(fd, offset, n);
    lock_body();
  }
  unlock_body();
}

int out_fd;

}  // namespace

Status copy_body_threaded(CopyJob* job, int workers, bool* ran) {
  if (workers > kMaxWorkers) workers = kMaxWorkers;
  work_init(job, workers);
  for (int w = 0; w < workers; w++) job_copy_values(&worker_jobs[w], job);
  // A failed read counts only if the writer gets that far.
  hold_failures(true);
  int started = 0;
  while (started < workers) {
    worker_ids[started] = started;
    if (!start_thread(started, worker_loop, &worker_ids[started])) break;
    started++;
  }
  *ran = started > 0;
  Status st = st_ok;
  bool helper = false;
  if (*ran) {
    // Fewer workers than planned share the work all the same.
    lock_body();
    work.workers = started;
    unlock_body();
    out_fd = job->fpo.fd;
    helper = start_thread(kMaxWorkers, write_back, &out_fd);
    job->fpo.handed_elsewhere = helper;
    st = write_out(&job->fpo);
  }
  lock_body();
  work_stop();
  unlock_body();
  for (int w = 0; w < started; w++) join_thread(w);
  if (helper) {
    join_thread(kMaxWorkers);
    // What the write-back thread did not hand on is the writer's again.
    job->fpo.handed = work.out_handed;
    job->fpo.handed_elsewhere = false;
  }
  hold_failures(false);
  // A read failure is the run's only where the body ended at it.
  if (st == st_not_read) take_held_failure();
  return st;
}
