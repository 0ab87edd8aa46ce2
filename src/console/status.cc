// The status steps, and the few Shift-JIS characters the program shows.

#include <cstring>

#include "console/console.h"
#include "console/console_internal.h"

namespace {

// Seven spaces, three double-width stars, two spaces, the title word, two
// spaces, three stars.
const char kTitle[] =
    "       \x81\x99\x81\x99\x81\x99  Plexar  \x81\x99\x81\x99\x81\x99";
// "ファイル記録 ": six double-width characters and a space, 13 columns.
const char kLabel[] = "\x83\x74\x83\x40\x83\x43\x83\x8B\x8B\x4C\x98\x5E ";

constexpr int kTitleCol = 1;
constexpr int kLabelCol = 50;
constexpr int kCounterCol = 70;
// On a terminal the counter is drawn at most this often; a file receives
// every value.
constexpr int64_t kRedrawMs = 33;

struct Held {
  bool pending;
  int64_t k;
  int64_t next_ms;
  int tick;
};
Held held = {false, 0, 0, 0};

// Writes a field at (col, 1), clipped to the width of the screen: the
// status line never wraps into the user's text on row 2. A field that
// shows nothing is not moved to either, so that a message still lands
// directly behind the last text drawn. A file gets every field whole.
void put_field(int col, const char* s, std::size_t n) {
  int width = console_width();
  if (width > 0) {
    n = sjis_fit(s, n, width - col + 1);
    if (n == 0) return;
  }
  gotoxy(col, 1);
  console_write(s, n);
}

// "%4d" of k, written backwards from end: right-aligned in four columns,
// never cut. Returns where it begins.
char* put_counter(char* end, int64_t k) {
  char* p = end;
  uint64_t u = k < 0 ? 0u - static_cast<uint64_t>(k) : static_cast<uint64_t>(k);
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (k < 0) *--p = '-';
  while (end - p < 4) *--p = ' ';
  return p;
}

void draw_counter(int64_t k) {
  char text[24];
  char* end = text + sizeof text;
  char* p = put_counter(end, k);
  std::size_t n = static_cast<std::size_t>(end - p);
  // A count cut at the screen's edge would read as another number: one that
  // does not fit whole blanks the visible part of its field instead.
  int room = console_width() > 0 ? console_width() - kCounterCol + 1 : -1;
  if (room >= 0 && n > static_cast<std::size_t>(room)) {
    std::memset(text, ' ', sizeof text);
    p = text;
    n = static_cast<std::size_t>(room);
  }
  put_field(kCounterCol, p, n);
}

// A file or a pipe receives every counter value, one per body token, so
// they are gathered here and handed on a few kilobytes at a time. Since
// the count grows by one from token to token, its text is counted up in
// place rather than converted again.
struct Gathered {
  int64_t k;         // the value in text, or -1 for none
  std::size_t n;     // the length of its text
  std::size_t len;   // bytes gathered in buf
  char text[24];     // "%4d" of k from text[0], with room behind
  char buf[4096];
};
Gathered gathered = {-1, 0, 0, {}, {}};

// Texts of up to this many bytes, counts below 10^8, are copied this many
// bytes at a time.
constexpr std::size_t kShort = 8;

void hand_on_gathered() {
  if (gathered.len == 0) return;
  console_write(gathered.buf, gathered.len);
  gathered.len = 0;
}

void gather_counter(int64_t k) {
  Gathered* g = &gathered;
  if (g->k >= 0 && k == g->k + 1) {
    // Trailing nines become zeros; the digit before them counts up, or the
    // padding before them becomes a 1, or, when all were nines, a 1 goes in
    // front and the text grows by a zero.
    std::size_t i = g->n;
    while (i > 0 && g->text[i - 1] == '9') g->text[--i] = '0';
    if (i == 0) {
      g->text[0] = '1';
      g->text[g->n++] = '0';
    } else if (g->text[i - 1] == ' ') {
      g->text[i - 1] = '1';
    } else {
      g->text[i - 1]++;
    }
  } else {
    char t[24];
    char* end = t + sizeof t;
    char* p = put_counter(end, k);
    g->n = static_cast<std::size_t>(end - p);
    std::memcpy(g->text, p, g->n);
  }
  g->k = k;
  if (sizeof g->buf - g->len < kShort + g->n) hand_on_gathered();
  if (g->n <= kShort)
    std::memcpy(g->buf + g->len, g->text, kShort);
  else
    std::memcpy(g->buf + g->len, g->text, g->n);
  g->len += g->n;
}

}  // namespace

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

bool sjis_codeset(const char* name) {
  static const char* const names[] = {"SHIFT_JIS", "SHIFT-JIS", "SJIS",
                                      "SHIFT_JISX0213", "CP932",
                                      "WINDOWS-31J", "MS_KANJI"};
  for (const char* want : names) {
    const char* a = name;
    const char* b = want;
    for (; *a != '\0' && *b != '\0'; a++, b++) {
      char c = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
      if (c != *b) break;
    }
    if (*a == '\0' && *b == '\0') return true;
  }
  return false;
}

namespace {

bool label_shown = false;

// After a stop the texts may have been written over: the title and the
// label go out again, and the counter is drawn behind them.
void draw_again() {
  put_field(kTitleCol, kTitle, sizeof kTitle - 1);
  if (label_shown) put_field(kLabelCol, kLabel, sizeof kLabel - 1);
}

}  // namespace

void show_title() {
  textcursor(0);
  put_field(kTitleCol, kTitle, sizeof kTitle - 1);
  console_flush();
}

void show_label() {
  textcursor(0);
  put_field(kLabelCol, kLabel, sizeof kLabel - 1);
  label_shown = true;
  console_flush();
}

void show_counter(int64_t k) {
  if (!console_is_terminal()) {
    gather_counter(k);
    return;
  }
  held.pending = true;
  held.k = k;
  // Look at the clock only every few tokens; a token takes well under a
  // microsecond.
  if (++held.tick < 64 && k != 0) return;
  held.tick = 0;
  bool again = console_resumed();
  if (again) draw_again();
  int64_t now = console_ms();
  if (now < held.next_ms && !again) return;
  held.next_ms = now + kRedrawMs;
  held.pending = false;
  draw_counter(k);
  console_flush();
}

void status_flush() {
  hand_on_gathered();
  if (held.pending) {
    held.pending = false;
    draw_counter(held.k);
  }
  console_flush();
}
