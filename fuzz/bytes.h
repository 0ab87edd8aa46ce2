// The bytes of a fuzz input, taken from the front one at a time by the
// targets' generators; past the end every byte is 0, so any input gives a
// complete choice.
#ifndef PLEXAR_FUZZ_BYTES_H_
#define PLEXAR_FUZZ_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <string>

struct Bytes {
  const uint8_t* p;
  std::size_t n;

  bool empty() const { return n == 0; }
  uint8_t byte() {
    if (n == 0) return 0;
    n--;
    return *p++;
  }
  /// A choice among k (k > 0).
  unsigned below(unsigned k) { return byte() % k; }
  /// 16 bits, low byte first.
  unsigned word() {
    unsigned lo = byte();
    return lo | static_cast<unsigned>(byte()) << 8;
  }
  /// Up to k bytes as they are.
  std::string take(std::size_t k) {
    if (k > n) k = n;
    std::string s(reinterpret_cast<const char*>(p), k);
    p += k;
    n -= k;
    return s;
  }
};

#endif  // PLEXAR_FUZZ_BYTES_H_
