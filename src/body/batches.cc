// The batches, the chunks and their hand-overs.

#include "body/batches.h"

namespace {

// Fixed storage, in the program's image: memory a run does not touch is
// never made resident.
Batch batches[kSlots];
Chunk chunks[kMaxWorkers][kChunksEach];
static_assert(kChunksEach * (kChunk + kSlack) <= sizeof(Writer::own),
              "a worker's chunks fit in its writer's own buffer");

// The lock, held for a scope.
struct Held {
  Held() { lock_body(); }
  ~Held() { unlock_body(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

// The signals of threads.h: who waits for what.
constexpr int kParser = 0;          // a free slot, or every batch written
constexpr int kWriter = 1;          // a chunk or the end of its batch
constexpr int kWorkers = 2;         // a batch to take
int chunk_signal(int worker) { return 3 + worker; }  // a free chunk
static_assert(3 + kMaxWorkers <= kSignals, "a signal for each waiter");

// With two workers pipe_init sets six slots, so batch 9 lands in slot 3, where batch 3 was.
Batch* slot_of(const Pipeline* p, int64_t seq) { return &batches[seq % p->slots]; }

}  // namespace

void pipe_init(Pipeline* p, int workers, int batch_max, Writer* writers) {
  p->workers = workers;
  p->slots = 2 * workers + 2;
  p->batch_max = batch_max;
  p->published = p->taken = p->written = 0;
  p->stop = false;
  for (int s = 0; s < p->slots; s++) {
    batches[s].queue_head = batches[s].queue_len = 0;
    batches[s].formatted = false;
  }
  for (int w = 0; w < workers; w++) {
    p->pool[w] = nullptr;
    for (int k = 0; k < kChunksEach; k++) {
      Chunk& c = chunks[w][k];
      // The chunks only point into the writers' own buffers, so the writers must outlive the use
      // of the pipeline.
      c.bytes = writers[w].own + k * (kChunk + kSlack);
      c.owner = w;
      c.next = p->pool[w];
      p->pool[w] = &c;
    }
  }
}

// Every signal is raised because a sleeping waiter sees the stop only when it wakes and tests its
// loop condition again.
void pipe_stop(Pipeline* p) {
  Held h;
  p->stop = true;
  raise_body_all(kParser);
  raise_body_all(kWriter);
  raise_body_all(kWorkers);
  for (int w = 0; w < p->workers; w++) raise_body_all(chunk_signal(w));
}

// Waits while the slot still belongs to an unwritten batch: with six slots and three batches
// written, batch 9 has to wait for batch 3. The count is not advanced here, so workers cannot take
// the batch while it is being filled.
Batch* pipe_begin(Pipeline* p, int64_t first_k) {
  Held h;
  while (!p->stop && p->published >= p->written + p->slots) wait_body(kParser);
  if (p->stop) return nullptr;
  Batch* b = slot_of(p, p->published);
  b->first_k = first_k;
  b->n = 0;
  b->used = 0;
  b->stop = st_ok;
  b->stop_counted = false;
  b->last = false;
  return b;
}

void pipe_publish(Pipeline* p, Batch* b) {
  (void)b;  // the one pipe_begin gave
  Held h;
  p->published++;
  raise_body(kWorkers);
}

void pipe_wait_written(Pipeline* p) {
  Held h;
  while (!p->stop && p->written < p->published) wait_body(kParser);
}

Batch* pipe_take(Pipeline* p) {
  Held h;
  while (!p->stop && p->taken >= p->published) wait_body(kWorkers);
  if (p->stop) return nullptr;
  // Counting up under the lock gives each batch to one worker, in the order of publishing.
  Batch* b = slot_of(p, p->taken++);
  b->fault = st_ok;
  b->fault_at = -1;
  return b;
}

Chunk* pipe_chunk(Pipeline* p, int worker) {
  Held h;
  while (!p->stop && p->pool[worker] == nullptr) wait_body(chunk_signal(worker));
  if (p->stop) return nullptr;
  Chunk* c = p->pool[worker];
  p->pool[worker] = c->next;
  c->len = 0;
  c->done = 0;
  return c;
}

namespace {

// Under the lock.
void enqueue(Batch* b, Chunk* c) {
  // The queue is a ring: were kChunksEach 4, a head of 3 and a length of 2 would put the chunk at
  // index 1. It cannot overflow while a batch holds only its own worker's chunks.
  b->queue[(b->queue_head + b->queue_len) % kChunksEach] = c;
  b->queue_len++;
}

void to_pool(Pipeline* p, Chunk* c) {
  c->next = p->pool[c->owner];
  p->pool[c->owner] = c;
}

}  // namespace

bool pipe_hand(Pipeline* p, Batch* b, Chunk* c) {
  Held h;
  if (p->stop) return false;
  enqueue(b, c);
  raise_body(kWriter);
  return true;
}

bool pipe_formatted(Pipeline* p, Batch* b, Chunk* c) {
  Held h;
  if (p->stop) return false;
  if (c->len > 0) {
    enqueue(b, c);
  } else {
    // An empty chunk skips the writer. No signal is needed, as the worker that waits for this pool
    // is the one calling.
    to_pool(p, c);
  }
  b->formatted = true;
  raise_body(kWriter);
  return true;
}

Batch* pipe_writing(Pipeline* p) {
  Held h;
  // The batch may not be published yet; pipe_next_chunk does the waiting.
  return slot_of(p, p->written);
}

Chunk* pipe_next_chunk(Pipeline* p, Batch* b) {
  (void)p;  // the batch's own queue
  Held h;
  while (b->queue_len == 0 && !b->formatted) wait_body(kWriter);
  // Queued chunks come out before the end is reported, even once the batch is formatted.
  if (b->queue_len == 0) return nullptr;
  Chunk* c = b->queue[b->queue_head];
  b->queue_head = (b->queue_head + 1) % kChunksEach;
  b->queue_len--;
  return c;
}

void pipe_give_back(Pipeline* p, Chunk* c) {
  Held h;
  to_pool(p, c);
  raise_body(chunk_signal(c->owner));
}

void pipe_written(Pipeline* p) {
  Held h;
  Batch* b = slot_of(p, p->written);
  // pipe_begin does not reset these fields. Left true, formatted would end the slot's next batch
  // before its first chunk.
  b->formatted = false;
  b->queue_head = b->queue_len = 0;
  p->written++;
  raise_body(kParser);
}
