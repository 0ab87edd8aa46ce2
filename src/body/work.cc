// The body's work: the input cut into ranges, their resolution in order,
// the tasks, the chunks, and their hand-overs.

#include "body/work.h"

#include <cstring>

#include "body/ranges.h"
#include "files/files.h"

Work work;

namespace {

// Fixed storage, in the program's image: memory a run does not touch is
// never made resident.
Range ranges[kRangeSlots];
Task tasks[kTaskSlots];
Chunk chunks[kMaxWorkers][kChunksEach];
char chunk_bytes[kMaxWorkers][kChunksEach][kChunk + kSlack];
// The input read and not yet cut: a range's worth at least, and a read.
unsigned char stage[kRange + kReadKeep + kReadBuf + kShortCopy + 1];
// The job's values, for the steps the resolution scales.
CopyJob scratch;

Range* range_of(int64_t seq) { return &ranges[seq % kRangeSlots]; }

// ---------------------------------------------------------------------------
// The input, under the lock.

// Reads once more behind the stage's bytes, without the lock meanwhile:
// every read asks for kReadBuf bytes, as the single-threaded rewrite's
// reader does, so that the reads are the same calls. The range cut last
// learns whether the data ends behind it.
void read_stage() {
  // The stage's bytes move: no range may be being copied out of it. Once
  // that is so, another thread may have read meanwhile, or be reading, and
  // the stage may hold enough: the caller looks again.
  while (work.stage_copies > 0 && !work.stop) wait_body(kRangeSignal);
  if (work.stop || work.input_busy || work.input_ended || work.stage_len >= kRange) return;
  work.input_busy = true;
  std::memmove(stage, stage + work.stage_pos, work.stage_len);
  work.stage_pos = 0;
  const std::size_t keep = work.stage_len;
  unlock_body();
  bool ctrlz = false;
  long n = sys_read(work.job->fpi.fd, stage + keep, kReadBuf);
  std::size_t got = n > 0 ? rd_clean(stage + keep, static_cast<std::size_t>(n), &ctrlz) : 0;
  lock_body();
  work.input_busy = false;
  if (n <= 0) {
    work.input_ended = true;
    work.input_failed = n < 0;
  } else {
    work.stage_len += got;
    if (ctrlz) work.input_ended = true;
  }
  if (work.cut > 0) {
    Range* l = range_of(work.cut - 1);
    if (!l->final_known && (work.stage_len > 0 || work.input_ended)) {
      l->final_known = true;
      l->last = work.stage_len == 0;
      l->end_failed = l->last && work.input_failed;
    }
  }
  raise_body_all(kRangeSignal);
  raise_body(kWorkSignal);  // a range to cut
}

// The last line feed in p[0..n), or nullptr.
const unsigned char* last_line_feed(const unsigned char* p, std::size_t n) {
  while (n > 0)
    if (p[--n] == '\n') return p + n;
  return nullptr;
}

// Cuts the next range from the stage, reading as it needs: nullptr when
// its slot is not free yet, another thread reads, or the data has ended
// (an empty body still gets one empty range, which ends it).
Range* cut_range(RangeState state) {
  for (;;) {
    if (work.stop || work.input_busy || range_of(work.cut)->state != rg_free) return nullptr;
    if (work.stage_len >= kRange || work.input_ended) break;
    read_stage();
  }
  if (work.stage_len == 0 && work.cut > 0) return nullptr;
  Range* g = range_of(work.cut);
  const unsigned char* p = stage + work.stage_pos;
  const std::size_t window = work.stage_len < kRange ? work.stage_len : kRange;
  const unsigned char* lf = last_line_feed(p, window);
  std::size_t len;
  g->in_line = false;
  if (lf != nullptr) {
    len = static_cast<std::size_t>(lf - p) + 1;
  } else if (work.input_ended && work.stage_len <= kRange) {
    len = work.stage_len;  // the data's last line
  } else {
    len = window;
    g->in_line = true;
  }
  g->len = len;
  g->start = work.stage_start;
  g->seq = work.cut++;
  work.stage_pos += len;
  work.stage_len -= len;
  work.stage_start += static_cast<int64_t>(len);
  g->final_known = work.stage_len > 0 || work.input_ended;
  g->last = work.stage_len == 0 && work.input_ended;
  g->end_failed = g->last && work.input_failed;
  // The bytes are copied without the lock; the stage keeps them meanwhile.
  g->state = rg_copying;
  work.stage_copies++;
  unlock_body();
  std::memcpy(g->bytes, p, len);
  g->bytes[len] = '\0';
  lock_body();
  work.stage_copies--;
  g->state = state;
  raise_body_all(kRangeSignal);
  return g;
}

// ---------------------------------------------------------------------------
// Ranges and tasks, under the lock.

void free_range(Range* g) {
  g->state = rg_free;
  raise_body_all(kRangeSignal);
  raise_body(kWorkSignal);  // a range to cut
}

// A range passed by the reading in order: nothing of it is used.
void range_dropped(Range* g) { free_range(g); }

// A resolved range goes once its tasks are all taken and formatted and the
// reading in order no longer reads it.
void maybe_free(Range* g) {
  if (g->state == rg_resolved && work.work_range > g->seq && g->tasks_open == 0) free_range(g);
}

// The ranges read ahead are resolved in order, as far as they are read.
void advance() {
  while (!work.in_order && !work.body_ended && work.resolve_next < work.cut) {
    Range* g = range_of(work.resolve_next);
    if (g->state != rg_read) return;
    work.carry = resolve_range(g, work.carry, work.k, &scratch);
    work.k = g->first_k + g->limit;
    g->state = rg_resolved;
    g->next_cut = 0;
    g->next_cell = 0;
    g->last_task_taken = false;
    g->tasks_open = 0;
    work.resolve_next++;
    if (g->resume_after) work.in_order = true;
    if (g->ends_body) work.body_ended = true;
    // One idle worker for each task the range has to give.
    for (int t = 0; t < g->cuts && t < work.workers; t++) raise_body(kWorkSignal);
    if (g->cuts == 0 && (g->ends_body || g->resume_after)) raise_body(kWorkSignal);
  }
}

Task* new_task(TaskKind kind, Range* g, int64_t first_k, int worker) {
  Task* t = &tasks[work.taken % kTaskSlots];
  t->seq = work.taken++;
  t->kind = kind;
  t->worker = worker;
  t->range = g;
  t->r0 = t->r1 = 0;
  t->c0 = t->c1 = 0;
  t->first_k = first_k;
  t->counters = 0;
  t->records = 0;
  t->fault = st_ok;
  t->fault_at = -1;
  t->stop = st_ok;
  t->stop_counted = false;
  t->last = false;
  t->queue_head = t->queue_len = 0;
  t->formatted = false;
  raise_body(kWriterSignal);
  return t;
}

// The cells of one task of a record whose copies are split: about
// kTaskOutput of them, in whole rows where a row is smaller.
int64_t cells_per_task(const BodyRecord* rec) {
  const int64_t copies = record_cells(work.m, work.n) - 1;
  const std::size_t line = record_output(rec, copies) / static_cast<std::size_t>(copies);
  int64_t cells = static_cast<int64_t>(kTaskOutput / (line > 0 ? line : 1));
  const int64_t row = work.n + 1ll;
  if (cells >= row) cells -= cells % row;
  return cells > 0 ? cells : 1;
}

// The next task of g, or nullptr when it has none left.
Task* task_of(Range* g, int worker) {
  if (g->next_cut < g->cuts && g->cut[g->next_cut] < g->limit) {
    const int r0 = g->cut[g->next_cut];
    int r1 = g->cut[g->next_cut + 1];
    if (r1 > g->limit) r1 = g->limit;
    Task* t = new_task(tk_records, g, g->first_k + r0, worker);
    t->r0 = r0;
    t->r1 = r1;
    const BodyRecord* rec = &g->rec[r0];
    const int64_t copies = record_cells(work.m, work.n) - 1;
    if (r1 == r0 + 1 && record_output(rec, copies) > kTaskOutput) {
      const int64_t all = copies + 1;
      t->c0 = g->next_cell;
      t->c1 = t->c0 + cells_per_task(rec);
      if (t->c1 >= all) t->c1 = all;
      g->next_cell = t->c1;
      if (t->c1 == all) {
        t->counters = 1;
        g->next_cut++;
        g->next_cell = 0;
      }
    } else {
      t->counters = r1 - r0;
      g->next_cut++;
    }
    g->tasks_open++;
    return t;
  }
  if (!g->last_task_taken && (g->ends_body || g->resume_after)) {
    g->last_task_taken = true;
    g->tasks_open++;
    if (g->resume_after) return new_task(tk_in_order, g, g->first_k + g->limit, worker);
    Task* t = new_task(tk_end, g, g->first_k + g->limit, worker);
    t->stop = g->stop_at_limit;
    t->stop_counted = g->stop_counted;
    t->last = true;
    return t;
  }
  return nullptr;
}

// The next task in the order of the output, or nullptr.
Task* take_task(int worker) {
  if (work.taken >= work.written + kTaskSlots) return nullptr;
  while (work.work_range < work.resolve_next) {
    Range* g = range_of(work.work_range);
    if (g->seq == work.work_range && g->state == rg_resolved) {
      if (Task* t = task_of(g, worker)) return t;
      work.work_range++;
      maybe_free(g);
    } else {
      work.work_range++;  // passed by the reading in order
    }
  }
  return nullptr;
}

// A range left cut and not read ahead (by the reading in order, which
// ended before it), or a new one.
Range* range_to_read() {
  for (int64_t s = work.resolve_next; s < work.cut; s++) {
    Range* g = range_of(s);
    if (g->seq == s && g->state == rg_cut) {
      g->state = rg_reading;
      return g;
    }
  }
  if (work.body_ended) return nullptr;
  return cut_range(rg_reading);
}

// Under the lock.
void enqueue(Task* t, Chunk* c) {
  t->queue[(t->queue_head + t->queue_len) % kChunksEach] = c;
  t->queue_len++;
}

void to_pool(Chunk* c) {
  c->next = work.pool[c->owner];
  work.pool[c->owner] = c;
  work.free_chunks[c->owner]++;
}

}  // namespace

void work_init(CopyJob* job, int workers) {
  work.workers = workers;
  work.m = job->noxi;
  work.n = job->noyi;
  work.job = job;
  Reader* r = &job->fpi;
  work.input_busy = false;
  work.stage_copies = 0;
  work.input_ended = r->end;
  work.input_failed = r->failed;
  work.stage_start = 0;
  work.stage_pos = 0;
  work.stage_len = r->len - r->pos;
  std::memcpy(stage, r->buf + r->pos, work.stage_len);
  work.cut = 0;
  work.resolve_next = 0;
  work.carry = carry_of(job);
  work.k = job->k;
  work.in_order = false;
  work.body_ended = false;
  work.work_range = 0;
  work.taken = work.written = 0;
  work.stop = false;
  work.out_written = job->fpo.written;
  work.out_handed = job->fpo.handed;
  for (Range& g : ranges) {
    g.state = rg_free;
    g.seq = -1;
  }
  for (int w = 0; w < workers; w++) {
    work.pool[w] = nullptr;
    work.free_chunks[w] = 0;
    work.starving[w] = false;
    work.urgent[w] = false;
    for (int k = 0; k < kChunksEach; k++) {
      Chunk& c = chunks[w][k];
      c.bytes = chunk_bytes[w][k];
      c.owner = w;
      to_pool(&c);
    }
  }
  job_copy_values(&scratch, job);
}

void work_stop() {
  work.stop = true;
  raise_body_all(kWriterSignal);
  raise_body_all(kWorkSignal);
  raise_body_all(kRangeSignal);
  raise_body_all(kWriteBackSignal);
  for (int w = 0; w < work.workers; w++) raise_body_all(chunk_signal(w));
}

bool take_work(int worker, Task** t, Range** g) {
  *t = nullptr;
  *g = nullptr;
  if (work.stop) return false;
  if ((*t = take_task(worker)) == nullptr) *g = range_to_read();
  // Idle workers are woken one at a time: where work is left, the next.
  if (*t != nullptr && work.work_range < work.resolve_next) raise_body(kWorkSignal);
  return true;
}

void wait_for_work() {
  // Taking work may have read, without the lock: the writer may have
  // stopped meanwhile.
  if (!work.stop) wait_body(kWorkSignal);
}

void range_read(Range* g) {
  g->state = rg_read;
  raise_body_all(kRangeSignal);
  advance();
}

void task_formatted(Task* t, Chunk* c) {
  if (c != nullptr) {
    if (c->len > 0 && !work.stop) {
      enqueue(t, c);
    } else {
      to_pool(c);
    }
  }
  t->formatted = true;
  raise_body(kWriterSignal);
  if (t->kind != tk_in_order && t->range != nullptr) {
    t->range->tasks_open--;
    maybe_free(t->range);
  }
}

bool range_is_last(Range* g) {
  while (!g->final_known) {
    if (work.stop) return false;
    if (work.input_busy) {
      wait_body(kRangeSignal);
      continue;
    }
    // g is the last range cut, and nothing is left in the stage.
    read_stage();
  }
  return g->last;
}

bool failure_within(Range* g, std::size_t d) {
  for (;;) {
    if (work.stop) return false;
    std::size_t behind = work.stage_len;
    for (int64_t s = g->seq + 1; s < work.cut && behind <= d; s++) behind += range_of(s)->len;
    if (behind > d) return false;
    if (work.input_ended) return work.input_failed;
    if (work.input_busy) {
      wait_body(kRangeSignal);
    } else {
      read_stage();
    }
  }
}

Range* range_after_in_order(InOrder* s) {
  Range* g = s->g;
  for (;;) {
    if (work.stop) return nullptr;
    if (g->seq + 1 < work.cut) {
      Range* q = range_of(g->seq + 1);
      if (q->state == rg_reading || q->state == rg_copying) {
        wait_body(kRangeSignal);
        continue;
      }
      if (g == s->resumed) {  // its bytes are read: the tasks hold it
        g->tasks_open--;
        maybe_free(g);
      }
      s->taken[s->ntaken++] = q;
      return q;
    }
    if (!g->final_known) {
      if (work.input_busy) {
        wait_body(kRangeSignal);
      } else {
        read_stage();
      }
      continue;
    }
    if (g->last) return nullptr;
    // Cutting may read, without the lock: the writer may stop meanwhile.
    if (cut_range(rg_taken) == nullptr && !work.stop) wait_body(kRangeSignal);
  }
}

void in_order_pass(InOrder* s, int64_t pos) {
  // The ranges are taken in order: the earliest goes first, once the
  // reading is past its end, or past its first token (a range read ahead;
  // one that it is not read ahead has none that counts).
  int gone = 0;
  while (gone < s->ntaken) {
    Range* q = s->taken[gone];
    const bool past_end = q->start + static_cast<int64_t>(q->len) <= pos;
    const bool past_first = q->state == rg_read && q->first_token >= 0 && q->first_token < pos;
    if (!past_end && !past_first) break;
    range_dropped(q);
    gone++;
  }
  s->ntaken -= gone;
  std::memmove(s->taken, s->taken + gone, static_cast<std::size_t>(s->ntaken) * sizeof s->taken[0]);
}

Range* in_order_meets(InOrder* s, int64_t pos) {
  in_order_pass(s, pos);
  if (s->ntaken == 0) return nullptr;
  Range* q = s->taken[0];
  return q->state == rg_read && q->first_token == pos ? q : nullptr;
}

Task* next_task_in_order(Task* t) {
  while (!work.stop && work.taken >= work.written + kTaskSlots) wait_body(kRangeSignal);
  if (work.stop) return nullptr;
  return new_task(tk_in_order, nullptr, t->first_k + t->records, t->worker);
}

void in_order_done(InOrder* s, Range* q, const Carry& c, int64_t k) {
  if (s->g == s->resumed) {  // still in the range it started in
    s->resumed->tasks_open--;
    maybe_free(s->resumed);
  }
  work.in_order = false;
  if (q != nullptr) {
    // q is the earliest of the ranges taken; those behind it that were cut
    // for this reading alone are read ahead now.
    for (int i = 1; i < s->ntaken; i++)
      if (s->taken[i]->state == rg_taken) s->taken[i]->state = rg_cut;
    work.resolve_next = q->seq;
    work.carry = c;
    work.k = k;
  } else {
    for (int i = 0; i < s->ntaken; i++) range_dropped(s->taken[i]);
    work.body_ended = true;
  }
  s->ntaken = 0;
  raise_body(kWorkSignal);  // ranges to read ahead
  advance();
}

Chunk* take_chunk(int worker) {
  if (work.pool[worker] == nullptr) {
    // The writer is behind: a few chunks, or one that it waits for.
    work.starving[worker] = true;
    raise_body(kWriterSignal);
    while (!work.stop && (work.free_chunks[worker] == 0 ||
                          (work.free_chunks[worker] < kChunksRefill && !work.urgent[worker])))
      wait_body(chunk_signal(worker));
    work.starving[worker] = false;
  }
  if (work.stop) return nullptr;
  Chunk* c = work.pool[worker];
  work.pool[worker] = c->next;
  work.free_chunks[worker]--;
  c->len = 0;
  c->done = 0;
  return c;
}

bool hand_chunk(Task* t, Chunk* c) {
  if (work.stop) return false;
  enqueue(t, c);
  raise_body(kWriterSignal);
  return true;
}

Task* task_to_write(int64_t seq) {
  while (work.taken <= seq) wait_body(kWriterSignal);
  return &tasks[seq % kTaskSlots];
}

NextChunk next_chunk(Task* t, bool holding, Chunk** c) {
  const int w = t->worker;
  for (;;) {
    if (t->queue_len > 0) {
      *c = t->queue[t->queue_head];
      t->queue_head = (t->queue_head + 1) % kChunksEach;
      t->queue_len--;
      work.urgent[w] = false;
      return nc_chunk;
    }
    if (t->formatted) {
      work.urgent[w] = false;
      return nc_done;
    }
    if (work.starving[w] && work.free_chunks[w] == 0 && holding) return nc_starving;
    work.urgent[w] = true;
    if (work.starving[w] && work.free_chunks[w] > 0) raise_body(chunk_signal(w));
    wait_body(kWriterSignal);
  }
}

void give_back(Chunk* c) {
  to_pool(c);
  const int w = c->owner;
  if (work.starving[w] && (work.free_chunks[w] >= kChunksRefill || work.urgent[w]))
    raise_body(chunk_signal(w));
}

void task_written(Task* t) {
  (void)t;  // the earliest not yet written
  // A worker waits for a task's slot only where every slot was taken.
  if (work.taken == work.written + kTaskSlots) {
    raise_body_all(kRangeSignal);
    raise_body(kWorkSignal);
  }
  work.written++;
}

void out_written(long long bytes) {
  work.out_written = bytes;
  if (work.out_written - work.out_handed >= kWriteBack) raise_body(kWriteBackSignal);
}

long long writeback_due(long long* offset) {
  while (!work.stop && work.out_written - work.out_handed < kWriteBack)
    wait_body(kWriteBackSignal);
  if (work.stop) return 0;
  *offset = work.out_handed;
  const long long n = work.out_written - work.out_handed;
  work.out_handed = work.out_written;
  return n;
}
