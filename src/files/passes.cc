// The host's file read twice and then checked: the first pass's bytes
// digested as they are read, the second pass's compared with them and
// digested whole, and the file read once more before the replacement, range
// by range by several readers, and compared with what the second pass read.

#include <atomic>
#include <cstring>

#include "files/files.h"
#include "files/shared.h"

namespace files_shared {

namespace {

// Which reading of the host's file is under way.
enum Pass {
  pa_first,   // the header scan
  pa_second,  // the copy
  pa_done,    // none, or a change has been seen
};
Pass pass = pa_done;
FileDigest first_pass, second_pass;
// Whether a read of the second pass found the end of the file; the reader
// stops early only at a Ctrl-Z, which ends the data.
bool second_ended = false;

}  // namespace

void begin_first_pass() {
  pass = pa_first;
  file_digest_init(&first_pass);
}

// The digest.

namespace {

constexpr uint64_t kSeed = 0x9E3779B97F4A7C15u;  // 2^64 / the golden ratio
// Odd, so that multiplying by them is a bijection; bits spread evenly.
constexpr uint64_t kMul1 = 0xC2B2AE3D27D4EB4Fu;
constexpr uint64_t kMul2 = 0x165667B19E3779F9u;

// A word into a lane: one multiply, so that the lanes go as fast as the
// processor multiplies; the rotation brings the high bits, which a
// multiply spreads only upwards, down for the next word.
inline uint64_t lane_step(uint64_t h, uint64_t w) {
  h = (h ^ w) * kMul1;
  return h << 31 | h >> 33;
}

// The lanes and the count into the value: a word premultiplied as well.
inline uint64_t mix(uint64_t h, uint64_t w) {
  h ^= w * kMul1;
  h = h << 31 | h >> 33;
  return h * kMul2;
}

inline uint64_t word_at(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// One block: word k to lane k. The lanes are independent chains, so that
// the processor works on them side by side.
inline void mix_block(uint64_t* h, const unsigned char* p) {
  for (unsigned k = 0; k < kDigestLanes; k++) h[k] = lane_step(h[k], word_at(p + 8 * k));
}

}  // namespace

void digest_init(Digest* d) {
  for (unsigned k = 0; k < kDigestLanes; k++) d->h[k] = kSeed + k;
  d->count = 0;
}

void digest_add(Digest* d, const unsigned char* p, std::size_t n) {
  std::size_t have = static_cast<std::size_t>(d->count % kDigestBlock);
  d->count += n;
  // The unfinished block first.
  if (have != 0) {
    std::size_t take = n < kDigestBlock - have ? n : kDigestBlock - have;
    std::memcpy(d->tail + have, p, take);
    p += take;
    n -= take;
    if (have + take < kDigestBlock) return;
    mix_block(d->h, d->tail);
  }
  // Whole blocks; their byte order is the machine's, the same in every
  // pass.
  uint64_t h[kDigestLanes];
  std::memcpy(h, d->h, sizeof h);
  for (; n >= kDigestBlock; p += kDigestBlock, n -= kDigestBlock) mix_block(h, p);
  std::memcpy(d->h, h, sizeof h);
  std::memcpy(d->tail, p, n);
}

uint64_t digest_value(const Digest* d) {
  uint64_t h[kDigestLanes];
  std::memcpy(h, d->h, sizeof h);
  // The words of the unfinished block, the last one padded with zeros.
  std::size_t have = static_cast<std::size_t>(d->count % kDigestBlock);
  for (std::size_t at = 0, k = 0; at < have; at += 8, k++) {
    unsigned char w[8] = {};
    std::memcpy(w, d->tail + at, have - at < 8 ? have - at : 8);
    h[k] = lane_step(h[k], word_at(w));
  }
  uint64_t v = kSeed;
  for (unsigned k = 0; k < kDigestLanes; k++) v = mix(v, h[k]);
  return mix(v, d->count);
}

// The digest by ranges.

namespace {

constexpr uint64_t kRangeSeed = 0xD6E8FEB86659FD93u;

}  // namespace

uint64_t range_term(const Digest* d, uint64_t index) {
  if (d->count == 0) return 0;
  // A bijection of the digest for the index's key, then spread: a shift
  // of the high bits down and a multiply, each a bijection, so that the
  // terms of different ranges add up as independent values.
  uint64_t t = mix(mix(kRangeSeed, index), digest_value(d));
  t ^= t >> 32;
  t *= kMul1;
  return t ^ t >> 29;
}

uint64_t file_value(uint64_t sum, uint64_t count) { return mix(mix(kSeed, sum), count); }

void file_digest_init(FileDigest* d) {
  digest_init(&d->range);
  d->index = 0;
  d->sum = 0;
}

void file_digest_add(FileDigest* d, const unsigned char* p, std::size_t n) {
  while (n > 0) {
    std::size_t room = static_cast<std::size_t>(kDigestRange - d->range.count);
    std::size_t take = n < room ? n : room;
    digest_add(&d->range, p, take);
    p += take;
    n -= take;
    if (d->range.count == kDigestRange) {
      d->sum += range_term(&d->range, d->index);
      d->index++;
      digest_init(&d->range);
    }
  }
}

uint64_t file_digest_count(const FileDigest* d) { return d->index * kDigestRange + d->range.count; }

uint64_t file_digest_value(const FileDigest* d) {
  return file_value(d->sum + range_term(&d->range, d->index), file_digest_count(d));
}

// The host's passes.

namespace {

// Another program has changed the host's file: noted, and nothing more is
// looked at.
void seen_change() {
  pass = pa_done;
  note_changed(host_name());
}

long second_read(const unsigned char* bytes, long n) {
  if (n == 0) second_ended = true;
  std::size_t got = static_cast<std::size_t>(n);
  uint64_t first = file_digest_count(&first_pass), second = file_digest_count(&second_pass);
  if (second < first) {
    // The first pass's bytes come again: they must be the same.
    uint64_t left = first - second;
    std::size_t take = got < left ? got : static_cast<std::size_t>(left);
    file_digest_add(&second_pass, bytes, take);
    if (take < left) {
      if (n != 0) return n;
      // The end of the file before them.
      seen_change();
      return -1;
    }
    if (file_digest_value(&second_pass) != file_digest_value(&first_pass)) {
      seen_change();
      return -1;
    }
    bytes += take;
    got -= take;
  }
  file_digest_add(&second_pass, bytes, got);
  return n;
}

}  // namespace

long host_read(int fd, const void* p, long n) {
  if (fd != host_fd() || n < 0) return n;
  const unsigned char* bytes = static_cast<const unsigned char*>(p);
  switch (pass) {
    case pa_first:
      file_digest_add(&first_pass, bytes, static_cast<std::size_t>(n));
      return n;
    case pa_second:
      return second_read(bytes, n);
    case pa_done:
      break;
  }
  return n;
}

void host_rewound() {
  file_digest_init(&second_pass);
  second_ended = false;
  pass = pa_second;
}

// The reading again.

struct CheckRanges {
  int fd;
  uint64_t count;   // the bytes to read
  uint64_t ranges;  // how many ranges they make
  std::atomic<uint64_t> next;  // the next range to hand out
  std::atomic<bool> stop;      // a range could not be read
};

int check_fd(const CheckRanges* c) { return c->fd; }

bool read_next_range(CheckRanges* c, CheckReader* r, intptr_t source) {
  if (c->stop.load(std::memory_order_relaxed)) return false;
  uint64_t k = c->next.fetch_add(1, std::memory_order_relaxed);
  if (k >= c->ranges) return false;
  uint64_t at = k * kDigestRange;
  uint64_t rest = c->count - at;
  std::size_t len = rest < kDigestRange ? static_cast<std::size_t>(rest) : kDigestRange;
  for (std::size_t got = 0; got < len;) {
    unsigned long err = 0;
    long n = read_at(source, r->buf + got, len - got, at + got, &err);
    if (n <= 0) {
      // An error, or the end of the file before the range's end: no range
      // after this one is handed out any more.
      r->failed = k;
      r->err = n < 0 ? err : 0;
      c->stop.store(true, std::memory_order_relaxed);
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  Digest d;
  digest_init(&d);
  digest_add(&d, r->buf, len);
  r->sum += range_term(&d, k);
  return true;
}

namespace {

CheckRanges ranges;
CheckReader readers[kCheckReaders];

bool check_again(const HostFile* h) {
  if (pass != pa_second) {
    // A change seen already: nothing to compare with.
    note_changed(host_name());
    return false;
  }
  pass = pa_done;
  uint64_t count = file_digest_count(&second_pass);
  // The second pass found the end of the file before the size it had when
  // it was opened, or after it.
  if (second_ended && count != static_cast<uint64_t>(h->size)) {
    note_changed(host_name());
    return false;
  }
  // As many bytes as the second pass read, from the file's start.
  ranges.fd = h->fd;
  ranges.count = count;
  ranges.ranges = (count + kDigestRange - 1) / kDigestRange;
  ranges.next.store(0);
  ranges.stop.store(false);
  // Two ranges at least for each reader, so that a thread is started only
  // where it has more to read than its start costs.
  uint64_t pairs = (ranges.ranges + 1) / 2;
  int n = pairs < kCheckReaders ? static_cast<int>(pairs) : kCheckReaders;
  for (int k = 0; k < n; k++) {
    readers[k].sum = 0;
    readers[k].failed = UINT64_MAX;
    readers[k].err = 0;
  }
  if (n > 0) run_readers(&ranges, readers, n);
  // The failure that a reading in order would meet first.
  const CheckReader* first = nullptr;
  uint64_t sum = 0;
  for (int k = 0; k < n; k++) {
    sum += readers[k].sum;
    if (readers[k].failed != UINT64_MAX && (first == nullptr || readers[k].failed < first->failed))
      first = &readers[k];
  }
  if (first != nullptr && first->err != 0) {
    note(host_name(), "cannot read", first->err);
    return false;
  }
  // The file now ends before those bytes, or holds others.
  if (first != nullptr || file_value(sum, count) != file_digest_value(&second_pass)) {
    note_changed(host_name());
    return false;
  }
  return true;
}

}  // namespace

}  // namespace files_shared

bool check_host_bytes(const HostFile* h) { return files_shared::check_again(h); }
