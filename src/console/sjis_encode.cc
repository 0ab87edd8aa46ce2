// Any text of the program in Shift-JIS, for a Shift-JIS terminal, by the
// table of JIS X 0208 (sjis_table.inc): the program converts no character
// set through the C library, whose converters a static program cannot
// load.

#include <cstdint>

#include "console/sjis.h"

namespace {

struct JisChar {
  uint16_t cp, code;
};

#include "console/sjis_table.inc"

// The Shift-JIS code of the code point, or 0 when JIS X 0208 has none.
unsigned jis_code(uint32_t cp) {
  int lo = 0, hi = kJisCount;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (kJis[mid].cp < cp) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < kJisCount && kJis[lo].cp == cp ? kJis[lo].code : 0;
}

}  // namespace

bool utf8_to_sjis(const char* utf8, std::size_t n, char* out, std::size_t cap,
                  std::size_t* len) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
  std::size_t in = 0, k = 0;
  while (in < n) {
    std::size_t used;
    uint32_t cp = utf8_char(s + in, n - in, &used);
    if (used == 0) return false;
    if (cp < 0x80) {
      if (k == cap) return false;
      out[k++] = static_cast<char>(cp);
    } else {
      unsigned code = jis_code(cp);
      if (code == 0 || cap - k < 2) return false;
      out[k++] = static_cast<char>(code >> 8);
      out[k++] = static_cast<char>(code & 0xFF);
    }
    in += used;
  }
  *len = k;
  return true;
}

uint32_t sjis_jis_char(unsigned char lead, unsigned char trail) {
  unsigned code = static_cast<unsigned>(lead) << 8 | trail;
  for (const JisChar& c : kJis)
    if (c.code == code) return c.cp;
  return 0xFFFD;
}
