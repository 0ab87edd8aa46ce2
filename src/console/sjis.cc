// The few Shift-JIS characters the program shows: their code points, their
// widths on the screen, and their UTF-8 form for terminals that are not
// Shift-JIS ones.

#include "console/sjis.h"

#include <cstring>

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
    k += utf8_put(cp, out + k);
    in += len;
  }
  *used = in;
  return k;
}

uint32_t utf8_char(const unsigned char* s, std::size_t left, std::size_t* n) {
  *n = 0;
  unsigned char c = s[0];
  std::size_t len = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3
                   : c >= 0xF0 && c < 0xF5 ? 4 : 0;
  if (len == 0 || len > left) return 0;
  uint32_t cp = len == 1 ? c : c & (0x7F >> len);
  for (std::size_t k = 1; k < len; k++) {
    if ((s[k] & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (s[k] & 0x3F);
  }
  static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
  *n = len;
  return cp;
}

std::size_t utf8_put(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (cp >> 12));
  out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return 3;
}

bool sjis_codeset(const char* name) {
  static const char* const names[] = {"SHIFTJIS", "SJIS", "SHIFTJISX0213", "CP932",
                                      "WINDOWS31J", "MSKANJI"};
  for (const char* want : names) {
    const char* a = name;
    const char* b = want;
    for (;; a++) {
      if (*a == '-' || *a == '_') continue;
      char c = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
      if (c != *b) break;
      if (c == '\0') return true;
      b++;
    }
  }
  return false;
}

bool sjis_locale_name(const char* name) {
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return false;
  char codeset[32];
  std::size_t n = std::strcspn(dot + 1, "@");
  if (n >= sizeof codeset) return false;
  std::memcpy(codeset, dot + 1, n);
  codeset[n] = '\0';
  return sjis_codeset(codeset);
}
