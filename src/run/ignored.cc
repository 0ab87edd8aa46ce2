// The line on standard error for each argument that the option reader
// ignores.

#include "run/ignored.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/sjis.h"
#include "language/language.h"
#include "run/options.h"

namespace {

// The line of each hint, in the order of Hint: {arg} stands for the
// argument as it was given, {prev} for the one before it, {form} for the
// option it was likely meant as. The Japanese texts, beside the English
// ones here, follow the rule of --ask's.
const char* const kLines[lang_count][hn_count] = {
    {"plexar: ignored \"{arg}\": an option is a slash, its letter and its value together, "
     "as {form}\n",
     "plexar: ignored \"{arg}\": an option is written in half-width characters, as {form}\n",
     "plexar: ignored \"{arg}\": {prev} has no value; the value follows the letter directly, "
     "as {form}\n",
     "plexar: ignored \"{arg}\": no option; the options are /xPITCH, /yPITCH, /mCOUNT and "
     "/nCOUNT\n"},
    {"plexar: 「{arg}」を無視しました: オプションはスラッシュ、文字、値を続けて書きます"
     "（例: {form}）\n",
     "plexar: 「{arg}」を無視しました: オプションは半角文字で書きます（例: {form}）\n",
     "plexar: 「{arg}」を無視しました: {prev} に値がありません。値は文字のすぐ後に続けて"
     "書きます（例: {form}）\n",
     "plexar: 「{arg}」を無視しました: オプションではありません。オプションは /xPITCH、"
     "/yPITCH、/mCOUNT、/nCOUNT です\n"},
};

// An argument's text, in UTF-8 or folded, as far as the hints need it.
constexpr std::size_t kText = 64;

// The text s (UTF-8) with the full-width forms of the ASCII characters
// (U+FF01 to U+FF5E), the ideographic space and the minus sign in ASCII,
// whole characters as many as fit into out (kText bytes); *changed tells
// whether any was folded. A byte that starts no character is kept.
void fold(const char* s, char* out, bool* changed) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  std::size_t left = std::strlen(s), k = 0;
  *changed = false;
  while (left > 0) {
    std::size_t n = 1;
    uint32_t cp = utf8_char(p, left, &n);
    if (n == 0) n = 1;
    char ascii = 0;
    if (cp >= 0xFF01 && cp <= 0xFF5E) ascii = static_cast<char>(cp - 0xFEE0);
    if (cp == 0x3000) ascii = ' ';
    if (cp == 0x2212) ascii = '-';
    if (ascii != 0) {
      if (k + 1 >= kText) break;
      out[k++] = ascii;
      *changed = true;
    } else {
      if (k + n >= kText) break;
      std::memcpy(out + k, p, n);
      k += n;
    }
    p += n;
    left -= n;
  }
  out[k] = '\0';
}

// Whether s begins like a number: a sign, a point, then a digit.
bool number_like(const char* s) {
  if (*s == '+' || *s == '-') s++;
  if (*s == '.') s++;
  return *s >= '0' && *s <= '9';
}

// Whether s (folded) reads as an option in another form: "--", "-", "/" or
// nothing, an option letter, then a value that begins like a number, or
// none where something led the letter. *letter and *value tell which.
bool option_like(const char* s, char* letter, const char** value) {
  const char* p = s;
  if (p[0] == '-' && p[1] == '-') {
    p += 2;
  } else if (*p == '-' || *p == '/') {
    p++;
  }
  char c = *p >= 'A' && *p <= 'Z' ? static_cast<char>(*p - 'A' + 'a') : *p;
  if (c == '\0' || std::strchr(kOptionLetters, c) == nullptr) return false;
  *letter = *p;
  *value = p + 1;
  if (**value == '\0') return p != s;
  return number_like(*value);
}

// What an option's value is called in the usage text.
const char* value_name(char letter) {
  char c = letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
  return c == 'x' || c == 'y' ? "PITCH" : "COUNT";
}

// How much of an argument a line shows, in bytes of UTF-8.
constexpr std::size_t kArgShown = 200;

// Appends the argument (UTF-8) to the line at *k as it is shown: a control
// character as "?", and what passes kArgShown bytes as "...", so that the
// line stays one line.
void put_arg(const char* arg, char* line, std::size_t cap, std::size_t* k) {
  auto append = [&](const char* t, std::size_t len) {
    if (*k + len >= cap) return false;
    std::memcpy(line + *k, t, len);
    *k += len;
    return true;
  };
  const unsigned char* p = reinterpret_cast<const unsigned char*>(arg);
  std::size_t left = std::strlen(arg), shown = 0;
  while (left > 0) {
    std::size_t n = 1;
    uint32_t cp = utf8_char(p, left, &n);
    if (n == 0) n = 1;
    if (shown + n > kArgShown) {
      append("...", 3);
      return;
    }
    bool shows = cp >= 0x20 && cp != 0x7F && cp != 0xFFFD;
    if (!(shows ? append(reinterpret_cast<const char*>(p), n) : append("?", 1))) return;
    p += n;
    left -= n;
    shown += n;
  }
}

// Writes the line of the text s: its own words, the argument and the one
// before it (as the platform hands them over, in UTF-8) and the form meant.
void say_line(const char* s, const char* arg, const char* prev, const char* form) {
  char line[1024];
  std::size_t k = 0;
  while (*s != '\0') {
    const char* slot = std::strchr(s, '{');
    if (slot == nullptr) slot = s + std::strlen(s);
    std::size_t words = static_cast<std::size_t>(slot - s);
    if (k + words >= sizeof line) return;
    std::memcpy(line + k, s, words);
    k += words;
    if (*slot == '\0') break;
    const char* end = std::strchr(slot, '}');
    std::size_t n = static_cast<std::size_t>(end - slot) + 1;
    if (!std::strncmp(slot, "{arg}", n)) put_arg(arg, line, sizeof line, &k);
    if (!std::strncmp(slot, "{prev}", n)) put_arg(prev, line, sizeof line, &k);
    if (!std::strncmp(slot, "{form}", n)) put_arg(form, line, sizeof line, &k);
    s = end + 1;
  }
  write_text(stderr, line, k);
}

}  // namespace

Hint ignored_hint(const char* arg, const char* prev, const char* next, char* form,
                  std::size_t cap) {
  form[0] = '\0';
  char a[kText], around[kText];
  bool changed, unused;
  fold(arg, a, &changed);
  char letter;
  const char* value;
  if (option_like(a, &letter, &value)) {
    if (*value == '\0') {
      value = value_name(letter);
      // -x 50: the value is the next argument.
      if (next != nullptr) {
        fold(next, around, &unused);
        if (number_like(around)) value = around;
      }
    }
    std::snprintf(form, cap, "/%c%s", letter, value);
    return changed ? hn_full_width : hn_form;
  }
  if (prev != nullptr && number_like(a)) {
    fold(prev, around, &unused);
    if (option_like(around, &letter, &value) && *value == '\0') {
      std::snprintf(form, cap, "/%c%s", letter, a);
      return hn_no_value;
    }
  }
  return hn_other;
}

void say_ignored(int argc, char** argv) {
  bool any = false;
  Language lang = lang_english;
  for (int n = 1; n < argc; n++) {
    if (!ignored_word(argv[n])) continue;
    if (!any) lang = text_language(stderr);
    any = true;
    // The argument as far as a line shows it, and its neighbours as far as
    // the hint reads them.
    char arg[4 * kArgShown], prev[kText], next[kText], shown_prev[4 * kArgShown];
    arg_to_utf8(argv[n], arg, sizeof arg);
    if (n > 1) arg_to_utf8(argv[n - 1], shown_prev, sizeof shown_prev);
    if (n > 1) arg_to_utf8(argv[n - 1], prev, sizeof prev);
    if (n + 1 < argc) arg_to_utf8(argv[n + 1], next, sizeof next);
    char form[kText];
    Hint h = ignored_hint(arg, n > 1 ? prev : nullptr, n + 1 < argc ? next : nullptr, form,
                          sizeof form);
    say_line(kLines[lang][h], arg, n > 1 ? shown_prev : "", form);
  }
}
