// The body's work as the threads of the rewrite share it, and the one lock
// over every hand-over.
//
// The body is read in order, through the file calls, and cut into ranges
// at line ends. Any worker reads a range ahead of the ones before it
// (ranges.h): its records from its first token on, as far as they lie in
// the range, with what the records before it would carry into them (the
// current scale and its steps, the coordinates a number that cannot be
// read leaves as they were) not known yet. The ranges are then resolved in
// order: a range starts with what the one before it ended with. Where a
// record runs past the end of its range (its numbers over a line end, a
// line longer than a range, more records than a range holds), the reading
// goes on in order from that record, a record at a time, formatting as it
// goes, until it comes to the first token of a later range that was read
// ahead: the ranges it passed are dropped, and that one starts with what
// the reading in order ended with.
//
// The records of the resolved ranges become tasks: a run of records, or a
// part of the cells of one record with many copies. Any free worker takes
// the next task and formats it into chunks of its own, handing each on as
// it fills; the writer, the main thread, takes the tasks in order and
// writes their chunks as they are, gathered into the pieces of
// exchange/writer.h, and gives each chunk back once it is written.
//
// Whatever a thread puts into a range, a task or a chunk before it hands
// it on, the next one reads after taking it, under the same lock
// (threads.h). No thread waits for work that only a later one can do: the
// earliest range is always read and resolved, the earliest task always
// formatted (its worker's chunks come back as the writer goes), and the
// writer is always at the earliest task not yet written; once it stops
// (the output ended, or a fault or a failure ended it), every wait ends.
#ifndef PLEXAR_BODY_WORK_H_
#define PLEXAR_BODY_WORK_H_

#include <cstddef>
#include <cstdint>

#include "body/threads.h"
#include "exchange/reader.h"
#include "exchange/status.h"
#include "exchange/writer.h"
#include "grid/grid.h"
#include "run/job.h"

/// A range holds at most this many bytes, cut after a line feed; a line
/// longer than that is cut where the range is full.
constexpr std::size_t kRange = 32 << 10;
/// And at most this many records: a range with more is read on in order
/// from the first that does not fit.
constexpr int kRangeRecords = 4096;
/// Ranges under way at most: read ahead, resolved, or with tasks left.
constexpr int kRangeSlots = 2 * kMaxWorkers + 4;
/// The output a task aims at: records are taken into it until their
/// copies make about this much, and a record whose copies make more is
/// split over several tasks.
constexpr std::size_t kTaskOutput = 256 << 10;
/// Tasks under way at most: taken and not yet written.
constexpr int kTaskSlots = 2 * kMaxWorkers + 2;
/// A chunk is full at this many bytes.
constexpr std::size_t kChunk = 128 << 10;
/// Chunks of each worker.
constexpr int kChunksEach = 6;
/// A worker that has run out of chunks waits for this many to come back
/// before it goes on, unless the writer waits for it: a wake-up costs a
/// switch of threads, which a few chunks' worth of work makes up for.
constexpr int kChunksRefill = 3;

/// What a record carries to the next: the group and its scale, the steps
/// scaled for it and whether they are due, and the coordinates that a
/// number that cannot be read leaves as they were. A value that a range
/// read ahead does not know yet is unknown_value() (grid.h), or has its
/// flag false.
struct Carry {
  int16_t lgi;
  bool lgi_known;
  float lg1f;
  bool steps_due;
  bool steps_due_known;
  float xp3f, yp3f, xp4f, yp4f;
  float x1f, y1f, x2f, y2f;
};

/// How the reading of a range ahead ended.
enum RangeEnd {
  re_clean,    // every record that starts in it was read within it
  re_resume,   // the record or token at resume_at needs more than the range
               // holds: the reading goes on in order from there
  re_stop,     // its last record ended the body (stop, counted)
  re_end,      // the data ended in it (stop, not counted)
};

enum RangeState {
  rg_free,
  rg_copying,  // its bytes are being copied in
  rg_cut,      // its bytes are in, to be read ahead
  rg_reading,  // a worker reads it ahead
  rg_read,     // read ahead, waiting to be resolved
  rg_taken,    // its bytes are read in order only, not ahead
  rg_resolved, // its records' tasks are being taken
};

struct Range {
  int64_t seq;
  int64_t start;        // the offset of bytes[0] in the body's bytes
  std::size_t len;
  bool in_line;         // cut where it was full, inside a line
  bool last;            // the data ends behind it (known once final_known)
  bool final_known;
  bool end_failed;      // the data ended in a failed read
  RangeState state;
  // Read ahead.
  int64_t first_token;  // the offset of its first token, or -1: none
  int n;                // records read (a stop's record among them)
  RangeEnd end;
  Status stop;          // re_stop, re_end: how the body ends
  std::size_t resume_at;  // re_resume: where, in bytes
  Carry at_resume;        // re_resume: what the records before it carry
  Carry out;              // re_clean: what its last record carries on
  int first_unknown_steps;  // the first record with the steps of the scale
                            // it started with, or -1
  int cuts;                 // runs of records in cut[]
  uint16_t cut[kRangeRecords + 1];  // where each run starts; cut[cuts] = n
  // Resolved.
  Carry in;              // what it starts with, the steps of its scale in
  int64_t first_k;       // the counter of its first record
  int limit;             // records to write
  Status stop_at_limit;  // st_ok, or how the body ends behind them
  bool stop_counted;
  bool resume_after;     // the reading in order goes on behind its records,
  Carry resume_carry;    // with this
  bool ends_body;        // behind its records or that reading
  // Its tasks, under the lock.
  int next_cut;
  int64_t next_cell;     // in the record of a run that is split
  bool last_task_taken;  // the end task or the reading in order
  int tasks_open;        // tasks taken and not yet formatted, and the
                         // reading in order while it takes its bytes
  BodyRecord rec[kRangeRecords];
  unsigned char bytes[kRange + kReadKeep + kShortCopy + 1];
};

/// Output of one task, from one worker's pool.
struct Chunk {
  char* bytes;      // kChunk + kSlack of them
  std::size_t len;  // bytes
  int done;         // records of its task complete when it was handed on
  int owner;        // the worker it belongs to
  Chunk* next;      // in its owner's pool
};

enum TaskKind {
  tk_records,  // records r0 ... r1 - 1 of a range, or cells of one
  tk_in_order, // the reading in order, from a range's resume_at
  tk_end,      // no records: the body ends
};

struct Task {
  int64_t seq;
  TaskKind kind;
  int worker;            // the one that formats it
  Range* range;          // whose records it writes, or where the reading
                         // in order starts (none for the later tasks of it)
  int r0, r1;
  int64_t c0, c1;        // cells of record r0, when split (c1 > 0)
  int64_t first_k;       // the counter of its first record
  int counters;          // the counters shown once it is written
  // By its worker, before it is formatted.
  int records;           // records whose output it holds
  std::size_t end[kRangeRecords];  // record r's output ends end[r] bytes in
  Status fault;          // st_ok, or the fault that ended its copies
  int fault_at;          // of this record, whose output ends before it
  Status stop;           // how the body ends behind it (last)
  bool stop_counted;     // the token it ends at has a counter
  bool last;             // no task follows
  // Under the lock.
  Chunk* queue[kChunksEach];  // handed on, not yet taken by the writer
  int queue_head, queue_len;
  bool formatted;        // every chunk of it has been handed on
};

/// The threads' shared state, under the lock.
struct Work {
  int workers;
  int16_t m, n;
  CopyJob* job;          // the main thread's: the values every record starts from
  // The input, read in order into the stage and cut into ranges.
  bool input_busy;       // a thread is reading, without the lock
  int stage_copies;      // threads copying ranges out of the stage, without it
  bool input_ended, input_failed;
  int64_t stage_start;   // the offset of the stage's first unread byte
  std::size_t stage_pos, stage_len;
  int64_t cut;           // ranges cut
  // The resolution, in order.
  int64_t resolve_next;  // the range to resolve next
  Carry carry;           // what the ranges before it ended with
  int64_t k;             // the tokens before it
  bool in_order;         // a reading in order runs: resolving waits
  bool body_ended;       // the last range is resolved
  // The tasks.
  int64_t work_range;    // the range whose tasks are taken next
  int64_t taken;         // tasks taken
  int64_t written;       // of them, those the writer is done with
  bool stop;             // the writer has stopped
  // The bytes of temp.txt written, and those handed to the disk's
  // write-back by the thread that does it.
  long long out_written, out_handed;
  Chunk* pool[kMaxWorkers];
  int free_chunks[kMaxWorkers];  // in the pool
  bool starving[kMaxWorkers];    // waits for chunks of its own
  bool urgent[kMaxWorkers];      // the writer waits for it
};

extern Work work;

/// The signals of threads.h: who waits for what.
constexpr int kWriterSignal = 0;     // a task taken, a chunk, or its end
constexpr int kWorkSignal = 1;       // work to take: one idle worker a time
constexpr int kRangeSignal = 2;      // a range or the stage changed, a slot
                                     // free: every waiter looks again
constexpr int kWriteBackSignal = 3;  // written bytes to hand to the disk
inline int chunk_signal(int worker) { return 4 + worker; }  // a free chunk
static_assert(4 + kMaxWorkers <= kSignals, "a signal for each waiter");

/// The output of a record's copies (copies of them), roughly: what the
/// tasks are cut by.
std::size_t record_output(const BodyRecord* rec, int64_t copies);

/// Every range, task and chunk free, for the job and workers workers, the
/// input starting with the unread bytes of job->fpi and going on with its
/// file.
void work_init(CopyJob* job, int workers);
/// Ends every wait: the writer has stopped.
void work_stop();

// Any worker, under the lock.

/// What a worker does next. Takes a task (*t), or a range to read ahead
/// (*g), or neither (then wait_for_work); false once the writer has
/// stopped.
bool take_work(int worker, Task** t, Range** g);
/// Lets go of the lock and waits until there may be work.
void wait_for_work();
/// The range g is read ahead: it is resolved when its turn comes.
void range_read(Range* g);
/// Task t's worker is done with it (its last chunk c, or nullptr).
void task_formatted(Task* t, Chunk* c);

// Whoever reads a range's bytes, under the lock.

/// Whether the data ends behind range g (reading on to know, and waiting
/// while another thread reads). False when the writer has stopped.
bool range_is_last(Range* g);
/// Whether the data ends in a failed read at most d bytes behind the end
/// of range g, which is not the last (reading on to know).
bool failure_within(Range* g, std::size_t d);

// The reading in order (ranges.h), under the lock.

struct InOrder;
/// The range after the one s reads from, its bytes in: cut for this
/// reading when it is not there yet (waiting for a free slot), or waited
/// for while a worker reads it ahead; it goes among the ranges s has taken
/// bytes of. nullptr when the data ends first, or the writer has stopped.
Range* range_after_in_order(InOrder* s);
/// The reading has come to the body offset pos, where a token starts or
/// the reader's bytes run out: the ranges it has taken bytes of and can no
/// longer come to the first token of are dropped.
void in_order_pass(InOrder* s, int64_t pos);
/// A token starts at pos: the range read ahead whose first token it is, or
/// nullptr.
Range* in_order_meets(InOrder* s, int64_t pos);
/// The next task of the reading in order, behind t (which is full and
/// formatted by the caller with task_formatted). nullptr once the writer
/// has stopped.
Task* next_task_in_order(Task* t);
/// The reading in order came to the first token of q, which was read
/// ahead: q starts with c and the counter k. Or q is nullptr: the body
/// ended in that reading, carried by its last task.
void in_order_done(InOrder* s, Range* q, const Carry& c, int64_t k);

// A worker.

/// A free chunk of the worker's own, empty; waits for one. nullptr once
/// the writer has stopped.
Chunk* take_chunk(int worker);
/// Hands the full chunk c of t on to the writer. False once the writer has
/// stopped.
bool hand_chunk(Task* t, Chunk* c);

// The writer.

/// Task number seq, once it is taken; waits for it.
Task* task_to_write(int64_t seq);
/// What the writer gets from next_chunk.
enum NextChunk {
  nc_chunk,     // the next chunk of the task
  nc_done,      // the task is formatted and every chunk of it taken
  nc_starving,  // none yet, and t's worker waits for a chunk of its own,
                // which the writer holds: it is to give them back
};
/// The next chunk of t into *c; waits for one. Returns nc_starving instead
/// of waiting when holding (the writer holds chunks that it has not
/// written) and t's worker waits for a chunk: its earlier tasks are
/// written, so the writer holds the chunks it waits for.
NextChunk next_chunk(Task* t, bool holding, Chunk** c);
/// Gives the chunk back to its worker's pool.
void give_back(Chunk* c);
/// The writer's task is done with: its slot is free.
void task_written(Task* t);
/// The writer has written bytes of temp.txt in all.
void out_written(long long bytes);

// The write-back thread.

/// The next bytes of temp.txt to hand to the disk's write-back, from
/// *offset on, kWriteBack or more of them; waits for them. 0 once the
/// writer has stopped.
long long writeback_due(long long* offset);

#endif  // PLEXAR_BODY_WORK_H_
