// The status steps: the title, the label and the counter on the first row.

#include <cstring>

#include "console/console.h"
#include "console/sjis.h"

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

// The text of a count, n bytes, counted up by one: trailing nines become
// zeros; the digit before them counts up, or the padding before them
// becomes a 1, or, when all were nines, a 1 goes in front and the text
// grows by a zero.
inline void count_up(char* text, std::size_t* n) {
  std::size_t i = *n;
  while (i > 0 && text[i - 1] == '9') text[--i] = '0';
  if (i == 0) {
    text[0] = '1';
    text[(*n)++] = '0';
  } else if (text[i - 1] == ' ') {
    text[i - 1] = '1';
  } else {
    text[i - 1]++;
  }
}

// Appends the n bytes of text to buf at *len.
inline void append_text(char* buf, std::size_t* len, const char* text, std::size_t n) {
  if (n <= kShort)
    std::memcpy(buf + *len, text, kShort);
  else
    std::memcpy(buf + *len, text, n);
  *len += n;
}

void gather_counter(int64_t k) {
  Gathered* g = &gathered;
  if (g->k >= 0 && k == g->k + 1) {
    count_up(g->text, &g->n);
  } else {
    char t[24];
    char* end = t + sizeof t;
    char* p = put_counter(end, k);
    g->n = static_cast<std::size_t>(end - p);
    std::memcpy(g->text, p, g->n);
  }
  g->k = k;
  if (sizeof g->buf - g->len < kShort + g->n) hand_on_gathered();
  append_text(g->buf, &g->len, g->text, g->n);
}

// The counts from ... to - 1, gathered: the first as gather_counter does,
// the others counted up in a copy of the text that stays out of memory.
void gather_counters(int64_t from, int64_t to) {
  gather_counter(from);
  Gathered* g = &gathered;
  char text[sizeof g->text];
  std::memcpy(text, g->text, sizeof text);
  std::size_t n = g->n, len = g->len;
  for (int64_t k = from + 1; k < to; k++) {
    count_up(text, &n);
    if (sizeof g->buf - len < kShort + n) {
      g->len = len;
      hand_on_gathered();
      len = 0;
    }
    append_text(g->buf, &len, text, n);
  }
  std::memcpy(g->text, text, sizeof text);
  g->n = n;
  g->len = len;
  g->k = to - 1;
}

}  // namespace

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

void show_counters(int64_t from, int64_t to) {
  if (from >= to) return;
  if (!console_is_terminal()) {
    gather_counters(from, to);
    return;
  }
  for (int64_t k = from; k < to; k++) show_counter(k);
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
