// The body's batches on their way through the threads of the rewrite, and
// the one lock over every hand-over. The parser fills a batch with records
// and publishes it; the next free worker takes it and writes its copies
// into chunks of its own, handing each on as it fills; the writer takes
// the chunks in the order of the input and gives each back to its worker;
// the batch's slot is free again once the writer is done with it. What a
// thread puts into a batch or a chunk before it hands it on, the next one
// reads after it takes it, under the same lock (threads.h).
//
// No thread waits for a later batch than its own: a worker waits only for
// its own chunks, which the writer gives back as it goes, and the writer
// is always at the earliest batch not yet written. Once the writer stops
// (the output ended, or a fault or a failure ended it), every wait ends.
#ifndef PLEXAR_BODY_BATCHES_H_
#define PLEXAR_BODY_BATCHES_H_

#include <cstddef>
#include <cstdint>

#include "body/threads.h"
#include "exchange/reader.h"
#include "exchange/status.h"
#include "exchange/writer.h"
#include "grid/grid.h"

constexpr int kBatchMax = 4096;                  // records in a batch at most
constexpr std::size_t kBatchOutput = 384 << 10;  // the output a batch aims at
constexpr std::size_t kArena = 64 << 10;         // its texts, at most
constexpr std::size_t kChunk = 256 << 10;        // a chunk is full at this
constexpr int kChunksEach = 3;                   // chunks of each worker
constexpr int kSlots = 2 * kMaxWorkers + 2;      // batches under way at most

/// Output of one batch, from one worker's pool.
struct Chunk {
  char* bytes;      // kChunk + kSlack of them
  std::size_t len;  // bytes
  int done;         // records of its batch complete when it was handed on
  int owner;        // the worker it belongs to
  Chunk* next;      // in its owner's pool
};

struct Batch {
  // By the parser, before it publishes the batch.
  int64_t first_k;           // the counter of the first record
  int n;                     // records
  BodyRecord rec[kBatchMax];
  std::size_t used;          // bytes of the arena taken by their texts
  char arena[kArena + kShortCopy];
  Status stop;               // how the stream ends behind the records, if it does
  bool stop_counted;         // the token it ends at has a counter
  bool last;                 // no batch follows
  // By its worker: record r's output ends end[r] bytes into the batch's,
  // known once a chunk whose done is above r has been handed on.
  std::size_t end[kBatchMax];
  Status fault;              // st_ok, or the fault that ended the copies
  int fault_at;              // of this record, whose output ends before it
  // Under the lock.
  Chunk* queue[kChunksEach];  // handed on, not yet taken by the writer
  int queue_head, queue_len;
  bool formatted;            // every chunk of it has been handed on
};

/// The batches and chunks of one body rewrite; the counts and the pools
/// under the lock.
struct Pipeline {
  int workers, slots;
  int batch_max;             // records in a batch in this run
  int64_t published;         // batches the parser has published
  int64_t taken;             // of them, those a worker has taken
  int64_t written;           // of them, those the writer is done with
  bool stop;                 // the writer has stopped
  Chunk* pool[kMaxWorkers];  // each worker's free chunks
};

/// Every slot free and every chunk in its pool, for workers workers. The
/// chunks of worker w are cut from the own buffer of writers[w], which a
/// writer to a sink does not use otherwise.
void pipe_init(Pipeline* p, int workers, int batch_max, Writer* writers);
/// Ends every wait: the writer has stopped.
void pipe_stop(Pipeline* p);

// The parser.

/// The next batch to fill, empty, its first record counted first_k; waits
/// for a free slot. nullptr once the writer has stopped.
Batch* pipe_begin(Pipeline* p, int64_t first_k);
/// Hands the filled batch to the workers.
void pipe_publish(Pipeline* p, Batch* b);
/// Waits until every batch published has been written (or the writer has
/// stopped): a text the last of them borrowed may then change.
void pipe_wait_written(Pipeline* p);

// A worker.

/// The next batch published and not taken; waits for one. nullptr once
/// the writer has stopped.
Batch* pipe_take(Pipeline* p);
/// A free chunk of the worker's own, empty; waits for one. nullptr once
/// the writer has stopped.
Chunk* pipe_chunk(Pipeline* p, int worker);
/// Hands the full chunk c of b on to the writer. False once the writer has
/// stopped.
bool pipe_hand(Pipeline* p, Batch* b, Chunk* c);
/// b is written: its last chunk c goes to the writer (or back to the pool
/// when it is empty). False once the writer has stopped.
bool pipe_formatted(Pipeline* p, Batch* b, Chunk* c);

// The writer.

/// The earliest batch not yet written.
Batch* pipe_writing(Pipeline* p);
/// The next chunk of b, the writer's batch; waits for one. nullptr once b
/// is written and every chunk of it taken.
Chunk* pipe_next_chunk(Pipeline* p, Batch* b);
/// Gives the chunk back to its worker's pool.
void pipe_give_back(Pipeline* p, Chunk* c);
/// The writer's batch is done with: its slot is free.
void pipe_written(Pipeline* p);

#endif  // PLEXAR_BODY_BATCHES_H_
