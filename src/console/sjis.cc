// The few Shift-JIS characters the program shows: their code points, their
// widths on the screen, and their UTF-8 form for terminals that are not
// Shift-JIS ones.

#include "console/sjis.h"

uint32_t sjis_char(const unsigned char* s, std::size_t left, std::size_t* n) {
  static const struct {
    unsigned char lead, trail;
    uint32_t cp;
  } known[] = {
      {0x81, 0x99, 0x2606},  // WHITE STAR
      {0x83, 0x74, 0x30D5},  // KATAKANA FU
      {0x83, 0x40, 0x30A1},  // KATAKANA SMALL A
      {0x83, 0x43, 0x30A4},  // KATAKANA I
      {0x83, 0x8B, 0x30EB},  // KATAKANA RU
      {0x8B, 0x4C, 0x8A18},  // record (ki)
      {0x98, 0x5E, 0x9332},  // record (roku)
  };
  unsigned char c = s[0];
  bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
  if (!lead || left < 2) {
    *n = 1;
    // Half-width katakana and stray bytes have no place in the texts.
    return c < 0x80 ? c : 0xFFFD;
  }
  *n = 2;
  for (const auto& e : known)
    if (e.lead == c && e.trail == s[1]) return e.cp;
  return 0xFFFD;
}

std::size_t sjis_fit(const char* s, std::size_t n, int cols) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  std::size_t in = 0;
  while (in < n) {
    std::size_t len;
    sjis_char(p + in, n - in, &len);
    // In Shift-JIS a character takes as many columns as it has bytes. A
    // terminal may draw the star narrower; counting two never wraps.
    int w = static_cast<int>(len);
    if (w > cols) break;
    cols -= w;
    in += len;
  }
  return in;
}

std::size_t sjis_to_utf8(const char* s, std::size_t n, char* out,
                         std::size_t cap, std::size_t* used) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  std::size_t in = 0, k = 0;
  while (in < n && cap - k >= 3) {
    std::size_t len;
    uint32_t cp = sjis_char(p + in, n - in, &len);
    // Every known character lies below U+10000: three bytes at most.
    if (cp < 0x80) {
      out[k++] = static_cast<char>(cp);
    } else if (cp < 0x800) {
      out[k++] = static_cast<char>(0xC0 | (cp >> 6));
      out[k++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out[k++] = static_cast<char>(0xE0 | (cp >> 12));
      out[k++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[k++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    in += len;
  }
  *used = in;
  return k;
}
