// The host's file read twice: the first pass's bytes digested as they are
// read, and the second pass's compared with them.

#include <cstring>

#include "files/shared.h"

namespace files_shared {

namespace {

// What the first pass read, and how far the second has come reading it
// again.
enum Pass { pa_first, pa_second, pa_done };
Pass pass = pa_done;
Digest first_pass, second_pass;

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

inline uint64_t mix(uint64_t h, uint64_t w) {
  h ^= w * kMul1;
  h = h << 31 | h >> 33;
  return h * kMul2;
}

}  // namespace

void digest_init(Digest* d) {
  d->h = kSeed;
  d->count = 0;
  d->word = 0;
}

void digest_add(Digest* d, const unsigned char* p, std::size_t n) {
  unsigned have = static_cast<unsigned>(d->count & 7);
  d->count += n;
  uint64_t h = d->h;
  // The unfinished word first, a byte at a time.
  while (have != 0 && n != 0) {
    d->word |= static_cast<uint64_t>(*p++) << (8 * have);
    n--;
    if (++have == 8) {
      h = mix(h, d->word);
      d->word = 0;
      have = 0;
    }
  }
  // Whole words; their byte order is the machine's, the same in both passes.
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = mix(h, w);
  }
  for (unsigned k = 0; k < n; k++) d->word |= static_cast<uint64_t>(p[k]) << (8 * k);
  d->h = h;
}

uint64_t digest_value(const Digest* d) {
  uint64_t h = d->h;
  if ((d->count & 7) != 0) h = mix(h, d->word);
  return mix(h, d->count);
}

// The host's two passes.

long host_read(int fd, const void* p, long n) {
  if (fd != host_fd() || n < 0) return n;
  const unsigned char* bytes = static_cast<const unsigned char*>(p);
  if (pass == pa_first) {
    digest_add(&first_pass, bytes, static_cast<std::size_t>(n));
    return n;
  }
  if (pass != pa_second) return n;
  uint64_t left = first_pass.count - second_pass.count;
  std::size_t take = static_cast<uint64_t>(n) < left ? static_cast<std::size_t>(n)
                                                      : static_cast<std::size_t>(left);
  digest_add(&second_pass, bytes, take);
  if (second_pass.count == first_pass.count) {
    pass = pa_done;
    if (digest_value(&second_pass) == digest_value(&first_pass)) return n;
  } else if (n != 0) {
    return n;
  }
  // Other bytes, or the end of the file before the first pass's bytes came
  // again: another program has changed it.
  pass = pa_done;
  note_changed(host_name());
  return -1;
}

void host_rewound() {
  digest_init(&second_pass);
  pass = first_pass.count == 0 ? pa_done : pa_second;
}

}  // namespace files_shared
