// The bookkeeping and the texts that every implementation of the file
// calls shares.

#include "files/shared.h"

#include <cstdio>
#include <cstring>

namespace files_shared {

Failure failure;

namespace {

struct Named {
  int fd;
  const char* name;
};
Named host = {-1, nullptr};
Named result = {-1, nullptr};

// The host's passes: what the first read, and how far the second has come
// reading it again.
enum Pass { pa_first, pa_second, pa_done };
Pass pass = pa_done;
Digest first_pass, second_pass;

}  // namespace

void forget_failure() { failure.set = false; }

void note(const char* file, const char* op, unsigned long err, const char* why) {
  if (failure.set) return;
  failure.set = true;
  if (file != nullptr) {
    std::snprintf(failure.what, sizeof failure.what, "%s: %s", file, op);
  } else {
    std::snprintf(failure.what, sizeof failure.what, "%s", op);
  }
  failure.err = err;
  failure.why = why;
  failure.tail[0] = '\0';
}

void note_result_in(const char* from) {
  std::snprintf(failure.tail, sizeof failure.tail, "; the result is in %s", from);
}

void note_not_regular(const char* name) { note(name, "cannot open", 0, "not a regular file"); }

void note_same_file(const char* name) {
  static char why[96];
  std::snprintf(why, sizeof why, "it is %s itself, under another name", host_name());
  note(name, "cannot create", 0, why);
}

void note_leads_through(const char* name) {
  static char why[96];
  std::snprintf(why, sizeof why, "%s is a link that leads through it", host_name());
  note(name, "cannot create", 0, why);
}

void note_lock_held() {
  // The wait may have been behind several runs in turn, none of which held
  // the lock that long.
  static char why[80];
  std::snprintf(why, sizeof why, "other runs of plexar kept the directory locked for %d s",
                kLockWaitMs / 1000);
  note(".", "cannot lock", 0, why);
}

void note_changed(const char* name, Change what) {
  const char* why = "another program has changed it since plexar opened it";
  if (what == ch_attributes)
    why = "another program has changed its attributes since plexar opened it";
  if (what == ch_replaced)
    why = "another program has put another file in its place since plexar opened it";
  if (what == ch_removed) why = "another program has removed it since plexar opened it";
  note(name, "not replaced", 0, why);
}

bool same_host(const char* name, const HostFile* then, const HostFile* now, bool found) {
  Change what;
  if (!found) {
    what = ch_removed;
  } else if (now->volume != then->volume || now->index != then->index) {
    what = ch_replaced;
  } else if (now->size != then->size || now->written != then->written) {
    what = ch_content;
  } else if (now->changed != then->changed) {
    what = ch_attributes;
  } else {
    return true;
  }
  note_changed(name, what);
  return false;
}

void note_displaced(const char* from) {
  note(from, "not renamed", 0, "another program has replaced it while plexar wrote it");
}

void note_cannot_replace(const char* from, const char* to, unsigned long err) {
  char what[96];
  std::snprintf(what, sizeof what, "cannot replace %s with %s", to, from);
  note(nullptr, what, err);
}

void name_host(int fd, const char* name) {
  host = {fd, name};
  pass = pa_first;
  digest_init(&first_pass);
}
void name_result(int fd, const char* name) { result = {fd, name}; }
const char* host_name() { return host.name; }

const char* name_of(int fd) {
  if (fd >= 0 && fd == host.fd) return host.name;
  if (fd >= 0 && fd == result.fd) return result.name;
  return "a file";
}

void forget(int fd) {
  if (fd == host.fd) host.fd = -1;
  if (fd == result.fd) result.fd = -1;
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
  if (fd != host.fd || n < 0) return n;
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
  note_changed(host.name);
  return -1;
}

void host_rewound() {
  digest_init(&second_pass);
  pass = first_pass.count == 0 ? pa_done : pa_second;
}

}  // namespace files_shared
