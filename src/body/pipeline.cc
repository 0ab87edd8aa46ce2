// The body rewrite by the threads of the pipeline: the parser, the workers
// and the writer.

#include "body/pipeline.h"

#include <cstring>

#include "body/batches.h"
#include "body/threads.h"
#include "console/console.h"
#include "exchange/fpfaults.h"
#include "exchange/reader.h"
#include "exchange/writer.h"
#include "files/files.h"
#include "grid/grid.h"

namespace {

Pipeline pipe;
CopyJob* the_job;
// Each worker's writer into its chunks, which are cut from its own buffer.
Writer chunk_writers[kMaxWorkers];
int worker_ids[kMaxWorkers];

// The records of a batch, so that a batch's output is about kBatchOutput:
// a copy line is taken as 48 bytes.
int batch_records(int16_t m, int16_t n) {
  long long copies = m < 0 || n < 0 ? 0 : (m + 1ll) * (n + 1ll) - 1;
  long long k = static_cast<long long>(kBatchOutput) / (copies * 48 + 1);
  if (k < 1) return 1;
  return k > kBatchMax ? kBatchMax : static_cast<int>(k);
}

// ---------------------------------------------------------------------------
// The parser: the token loop of the single-threaded rewrite, with the
// records going into batches instead of being written.

// The last batch: the stream ends behind its records, with stop.
void end_stream(Batch* b, Status stop, bool counted) {
  b->stop = stop;
  b->stop_counted = counted;
  b->last = true;
  pipe_publish(&pipe, b);
}

void parse_body(void*) {
  CopyJob* job = the_job;
  Batch* b = pipe_begin(&pipe, job->k);
  while (b != nullptr) {
    BodyRecord* rec = &b->rec[b->n];
    Status st;
    if (!next_record(job, rec, &st)) {
      end_stream(b, st, false);
      return;
    }
    job->k++;
    if (st != st_ok) {
      end_stream(b, st, true);
      return;
    }
    if (rec->kind != rk_segment) {
      // The text goes into the batch's arena: into the next batch's when
      // this one has no room left, and a text longer than any arena stays
      // in the job's rest of line until its batch has been written.
      if (b->used + rec->len > kArena && b->n > 0) {
        BodyRecord moved = *rec;
        pipe_publish(&pipe, b);
        if ((b = pipe_begin(&pipe, job->k - 1)) == nullptr) break;
        rec = &b->rec[0];
        *rec = moved;
      }
      if (rec->len > kArena) {
        b->n++;
        pipe_publish(&pipe, b);
        pipe_wait_written(&pipe);
        b = pipe_begin(&pipe, job->k);
        continue;
      }
      // The source has kShortCopy bytes behind the text.
      char* to = b->arena + b->used;
      std::memcpy(to, rec->text, rec->len <= kShortCopy ? kShortCopy : rec->len);
      rec->text = to;
      b->used += rec->len;
    }
    if (++b->n == pipe.batch_max) {
      pipe_publish(&pipe, b);
      b = pipe_begin(&pipe, job->k);
    }
  }
}

// ---------------------------------------------------------------------------
// A worker: the copies of one batch after another, into its own chunks.

// Where a worker's copies of a batch go.
struct Sink {
  Batch* b;
  int worker;
  Chunk* chunk;      // the one being filled
  std::size_t base;  // the batch's bytes in the chunks handed on before it
  int done;          // records of the batch complete
};

// The sink of a worker's Writer: a full chunk goes to the writer thread and
// a free one of the worker's takes its place. Once the writer thread has
// stopped, the Writer fails, and the copies end at their next line.
void hand_on(Writer* w, void* arg) {
  Sink* s = static_cast<Sink*>(arg);
  s->chunk->len = w->len;
  s->chunk->done = s->done;
  s->base += w->len;
  w->len = 0;
  Chunk* next = nullptr;
  if (pipe_hand(&pipe, s->b, s->chunk)) next = pipe_chunk(&pipe, s->worker);
  if (next == nullptr) {
    w->failed = true;
    return;
  }
  s->chunk = next;
  w->buf = next->bytes;
}

void write_batches(void* arg) {
  const int id = *static_cast<int*>(arg);
  const int32_t m = the_job->noxi, n = the_job->noyi;
  Writer* w = &chunk_writers[id];
  for (;;) {
    Batch* b = pipe_take(&pipe);
    if (b == nullptr) return;
    // Each batch from clear flags, as the single-threaded rewrite has them
    // at every record: a fault ends it.
    fp_clear();
    Sink s = {b, id, pipe_chunk(&pipe, id), 0, 0};
    if (s.chunk == nullptr) return;
    wr_init_sink(w, hand_on, &s, s.chunk->bytes, kChunk);
    Cell at = {0, 0, 0.0f, 0.0f};
    for (int r = 0; r < b->n; r++) {
      Status st = write_copies(&b->rec[r], m, n, w, &at);
      if (w->failed) return;  // the writer has stopped
      b->end[r] = s.base + w->len;
      if (st != st_ok) {
        b->fault = st;
        b->fault_at = r;
        break;
      }
      s.done = r + 1;
    }
    s.chunk->len = w->len;
    s.chunk->done = s.done;
    if (!pipe_formatted(&pipe, b, s.chunk)) return;
  }
}

// ---------------------------------------------------------------------------
// The writer: the chunks in the order of the input into temp.txt, and the
// counters of the records written.

// The record of b that owns the byte at batch offset at, in chunk c.
int owner_of(const Batch* b, const Chunk* c, std::size_t at) {
  int r = 0;
  while (r < c->done && b->end[r] <= at) r++;
  return r;
}

// The counters of tokens from to to - 1, written: the status line gets the
// values the single-threaded rewrite gives it, on this thread, which
// handles the signals.
void show_counters(int64_t from, int64_t to) {
  for (int64_t k = from; k < to; k++) show_counter(k);
}

// Returns how the body ended; *at_stop when it ended where the parser
// stopped.
Status write_out(Writer* out, bool* at_stop) {
  for (;;) {
    Batch* b = pipe_writing(&pipe);
    std::size_t off = 0;
    while (Chunk* c = pipe_next_chunk(&pipe, b)) {
      std::size_t taken = wr_bytes(out, c->bytes, c->len);
      if (out->failed) {
        // The copies stop at the owner of the last byte of the piece that
        // was not written.
        show_counters(b->first_k, b->first_k + owner_of(b, c, off + taken - 1) + 1);
        return st_not_written;
      }
      off += c->len;
      pipe_give_back(&pipe, c);
    }
    if (b->fault != st_ok) {
      show_counters(b->first_k, b->first_k + b->fault_at + 1);
      return b->fault;
    }
    show_counters(b->first_k, b->first_k + b->n);
    if (b->last) {
      if (b->stop != st_ok && b->stop_counted) show_counter(b->first_k + b->n);
      *at_stop = true;
      return b->stop;
    }
    pipe_written(&pipe);
  }
}

}  // namespace

Status copy_body_threaded(CopyJob* job, int workers, bool* ran) {
  the_job = job;
  if (workers > kMaxWorkers) workers = kMaxWorkers;
  pipe_init(&pipe, workers, batch_records(job->noxi, job->noyi), chunk_writers);
  // A failed read of the parser counts only if the writer gets that far.
  hold_failures(true);
  // The workers in slots 0 on, the parser behind them.
  int started = 0;
  while (started < workers) {
    worker_ids[started] = started;
    if (!start_thread(started, write_batches, &worker_ids[started])) break;
    started++;
  }
  *ran = started > 0 && start_thread(started, parse_body, nullptr);
  Status st = st_ok;
  bool at_stop = false;
  if (*ran) st = write_out(&job->fpo, &at_stop);
  pipe_stop(&pipe);
  if (*ran) join_thread(started);
  for (int w = 0; w < started; w++) join_thread(w);
  hold_failures(false);
  if (at_stop) take_held_failure();
  return st;
}
