// The batches, the chunks and their hand-overs.

#include "run/batches.h"

namespace {

// Fixed storage, in the program's image: memory a run does not touch is
// never made resident.
Batch batches[kSlots];
Chunk chunks[kMaxWorkers][kChunksEach];
static_assert(kChunksEach * (kChunk + kSlack) <= sizeof(Writer::own),
              "a worker's chunks fit in its writer's own buffer");

using Lock = std::unique_lock<std::mutex>;

// Sequence numbers share the slots in rotation: with 6 slots, batches 1 and 7 both use slot 1. The
// wait in pipe_begin keeps the two from overlapping.
Batch* slot_of(const Pipeline* p, int64_t seq) { return &batches[seq % p->slots]; }

}  // namespace

void pipe_init(Pipeline* p, int workers, int batch_max, Writer* writers) {
  p->workers = workers;
  p->slots = 2 * workers + 2;
  p->batch_max = batch_max;
  // The three counts only grow from here, and published never passes written by more than slots.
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
      c.bytes = writers[w].own + k * (kChunk + kSlack);
      c.owner = w;
      // Each chunk is pushed onto the front of its worker's free list, linked through next.
      c.next = p->pool[w];
      p->pool[w] = &c;
    }
  }
}

void pipe_stop(Pipeline* p) {
  {
    // Setting stop under the mutex keeps a waiter from missing it between testing its condition
    // and going to sleep.
    Lock l(p->m);
    p->stop = true;
  }
  p->parser_cv.notify_all();
  p->writer_cv.notify_all();
  p->workers_cv.notify_all();
  for (int w = 0; w < p->workers; w++) p->chunk_cv[w].notify_all();
}

Batch* pipe_begin(Pipeline* p, int64_t first_k) {
  Lock l(p->m);
  // A full ring blocks here: with 6 slots, batch 6 waits until batch 0 is written.
  p->parser_cv.wait(l, [p] { return p->stop || p->published < p->written + p->slots; });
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
  {
    Lock l(p->m);
    // The parser fills the batch without the lock, so this count is what makes it visible to the
    // workers.
    p->published++;
  }
  p->workers_cv.notify_one();
}

void pipe_wait_written(Pipeline* p) {
  Lock l(p->m);
  p->parser_cv.wait(l, [p] { return p->stop || p->written == p->published; });
}

Batch* pipe_take(Pipeline* p) {
  Lock l(p->m);
  p->workers_cv.wait(l, [p] { return p->stop || p->taken < p->published; });
  if (p->stop) return nullptr;
  // Counting up under the mutex gives each batch to one worker, in sequence order.
  Batch* b = slot_of(p, p->taken++);
  b->fault = st_ok;
  b->fault_at = -1;
  return b;
}

Chunk* pipe_chunk(Pipeline* p, int worker) {
  Lock l(p->m);
  p->chunk_cv[worker].wait(l, [p, worker] { return p->stop || p->pool[worker] != nullptr; });
  if (p->stop) return nullptr;
  Chunk* c = p->pool[worker];
  p->pool[worker] = c->next;
  c->len = 0;
  c->done = 0;
  return c;
}

namespace {

// Under the mutex.
void enqueue(Batch* b, Chunk* c) {
  // The queue is a ring of kChunksEach places, as many as one worker has chunks, so a batch filled
  // by one worker cannot overflow it.
  b->queue[(b->queue_head + b->queue_len) % kChunksEach] = c;
  b->queue_len++;
}

void to_pool(Pipeline* p, Chunk* c) {
  c->next = p->pool[c->owner];
  p->pool[c->owner] = c;
}

}  // namespace

bool pipe_hand(Pipeline* p, Batch* b, Chunk* c) {
  {
    Lock l(p->m);
    if (p->stop) return false;
    enqueue(b, c);
  }
  p->writer_cv.notify_one();
  return true;
}

bool pipe_formatted(Pipeline* p, Batch* b, Chunk* c) {
  {
    Lock l(p->m);
    if (p->stop) return false;
    if (c->len > 0) {
      enqueue(b, c);
    } else {
      to_pool(p, c);
    }
    // Set in the same locked section as the last enqueue, so formatted with an empty queue means
    // no chunk follows.
    b->formatted = true;
  }
  p->writer_cv.notify_one();
  return true;
}

Batch* pipe_writing(Pipeline* p) {
  Lock l(p->m);
  // The slot may not be published yet; pipe_next_chunk then waits on it.
  return slot_of(p, p->written);
}

Chunk* pipe_next_chunk(Pipeline* p, Batch* b) {
  Lock l(p->m);
  p->writer_cv.wait(l, [b] { return b->queue_len > 0 || b->formatted; });
  // Chunks still queued are handed out before formatted ends the batch.
  if (b->queue_len == 0) return nullptr;
  Chunk* c = b->queue[b->queue_head];
  b->queue_head = (b->queue_head + 1) % kChunksEach;
  b->queue_len--;
  return c;
}

void pipe_give_back(Pipeline* p, Chunk* c) {
  int owner = c->owner;
  {
    Lock l(p->m);
    to_pool(p, c);
  }
  p->chunk_cv[owner].notify_one();
}

void pipe_written(Pipeline* p) {
  {
    Lock l(p->m);
    Batch* b = slot_of(p, p->written);
    // Cleared before the slot is used again: a formatted left over would end the next batch in it
    // before its first chunk.
    b->formatted = false;
    b->queue_head = b->queue_len = 0;
    p->written++;
  }
  p->parser_cv.notify_one();
}
