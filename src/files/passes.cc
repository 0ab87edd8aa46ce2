// The host's file read twice and then checked: the first pass's bytes
// digested as they are read, the second pass's compared with them and
// digested whole, and the file read once more before the replacement and
// compared with what the second pass read.

#include <cstring>

#include "files/files.h"
#include "files/shared.h"

namespace files_shared {

namespace {

// Which reading of the host's file is under way.
enum Pass {
  pa_first,   // the header scan
  pa_second,  // the copy
  pa_check,   // the reading again before the replacement
  pa_done,    // none, or a change has been seen
};
Pass pass = pa_done;
Digest first_pass, second_pass, check_pass;
// Whether a read of the second pass found the end of the file; the reader
// stops early only at a Ctrl-Z, which ends the data.
bool second_ended = false;
// The next rewind begins the check, not the second pass.
bool checking = false;

}  // namespace

void begin_first_pass() {
  pass = pa_first;
  digest_init(&first_pass);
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
  if (second_pass.count < first_pass.count) {
    // The first pass's bytes come again: they must be the same.
    uint64_t left = first_pass.count - second_pass.count;
    std::size_t take = got < left ? got : static_cast<std::size_t>(left);
    digest_add(&second_pass, bytes, take);
    if (second_pass.count < first_pass.count) {
      if (n != 0) return n;
      // The end of the file before them.
      seen_change();
      return -1;
    }
    if (digest_value(&second_pass) != digest_value(&first_pass)) {
      seen_change();
      return -1;
    }
    bytes += take;
    got -= take;
  }
  digest_add(&second_pass, bytes, got);
  return n;
}

}  // namespace

long host_read(int fd, const void* p, long n) {
  if (fd != host_fd() || n < 0) return n;
  const unsigned char* bytes = static_cast<const unsigned char*>(p);
  switch (pass) {
    case pa_first:
      digest_add(&first_pass, bytes, static_cast<std::size_t>(n));
      return n;
    case pa_second:
      return second_read(bytes, n);
    case pa_check:
      digest_add(&check_pass, bytes, static_cast<std::size_t>(n));
      return n;
    case pa_done:
      break;
  }
  return n;
}

void host_rewound() {
  if (checking) {
    digest_init(&check_pass);
    pass = pa_check;
    return;
  }
  digest_init(&second_pass);
  second_ended = false;
  pass = pa_second;
}

namespace {

// What the check reads into.
unsigned char check_buf[1 << 18];

bool check_again(const HostFile* h) {
  if (pass != pa_second) {
    // A change seen already: nothing to compare with.
    note_changed(host_name());
    return false;
  }
  // The second pass found the end of the file before the size it had when
  // it was opened, or after it.
  if (second_ended && second_pass.count != static_cast<uint64_t>(h->size)) {
    seen_change();
    return false;
  }
  checking = true;
  bool rewound = rewind_host(h);
  checking = false;
  if (!rewound) {
    pass = pa_done;
    return false;
  }
  // As many bytes as the second pass read; fewer, when the file now ends
  // before them.
  for (uint64_t left = second_pass.count; left > 0;) {
    std::size_t want = left < sizeof check_buf ? static_cast<std::size_t>(left) : sizeof check_buf;
    long got = sys_read(h->fd, check_buf, want);
    if (got < 0) {
      pass = pa_done;
      return false;
    }
    if (got == 0) break;
    left -= static_cast<uint64_t>(got);
  }
  bool same = check_pass.count == second_pass.count &&
              digest_value(&check_pass) == digest_value(&second_pass);
  if (!same) seen_change();
  pass = pa_done;
  return same;
}

}  // namespace

}  // namespace files_shared

bool check_host_bytes(const HostFile* h) { return files_shared::check_again(h); }
