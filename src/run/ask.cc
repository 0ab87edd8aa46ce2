// The questions of plexar --ask and the reading of their answers.

#include "run/ask.h"

#include <cstdio>
#include <cstring>

namespace {

enum Language { lang_english, lang_japanese, lang_count };

// The four questions, in the order of kOptionLetters; the default and
// ": " follow each.
const char* const kQuestions[lang_count][kOptionCount] = {
    {"Pitch along the reference line, /x", "Pitch across it, /y",
     "Extra copies along the reference line, /m", "Extra copies across it, /n"},
    {"基準線方向のピッチ /x", "直交方向のピッチ /y", "基準線方向に追加する複写数 /m",
     "直交方向に追加する複写数 /n"},
};

enum Text { tx_bad_pitch, tx_bad_count, tx_running, tx_ended, tx_count };

const char* const kTexts[lang_count][tx_count] = {
    {"A pitch is a number of at most ten characters, such as 50 or 12.5.",
     "A count is a whole number from 0 to 32767.", "Running: ",
     "The input ended before all four values were given; nothing was changed."},
    {"ピッチは 50 や 12.5 のような 10 文字以内の数値で入力してください。",
     "複写数は 0 から 32767 までの整数で入力してください。", "実行するコマンド: ",
     "入力が途中で終わったため、何も変更していません。"},
};

void say(const char* utf8) { ask_write(utf8, std::strlen(utf8)); }

// Japanese where the console or locale is, and where every text can be
// shown as it is.
Language language() {
  if (!ask_locale_japanese()) return lang_english;
  for (const char* q : kQuestions[lang_japanese])
    if (!ask_can_show(q)) return lang_english;
  for (const char* t : kTexts[lang_japanese])
    if (!ask_can_show(t)) return lang_english;
  return lang_japanese;
}

enum Answer {
  an_line,      // a line, in the buffer
  an_too_long,  // a line longer than the buffer: wrong, whatever it holds
  an_ended,     // the input ended (or failed) before a line began
};

// One line of standard input, without its line feed and a CR before it.
// *line_end tells whether a line feed ended it (the last line of the input
// may have none).
Answer read_answer(char* buf, std::size_t cap, std::size_t* n, bool* line_end) {
  std::size_t len = 0;
  bool too_long = false;
  int c;
  while ((c = std::getc(stdin)) != EOF && c != '\n') {
    if (len < cap) {
      buf[len++] = static_cast<char>(c);
    } else {
      too_long = true;
    }
  }
  if (c == EOF && len == 0 && !too_long) return an_ended;
  *line_end = c == '\n';
  if (*line_end && len > 0 && buf[len - 1] == '\r') len--;
  *n = len;
  return too_long ? an_too_long : an_line;
}

bool is_space(char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// The text without the white space around it.
const char* trim(const char* s, std::size_t* n) {
  while (*n > 0 && is_space(s[0])) {
    s++;
    (*n)--;
  }
  while (*n > 0 && is_space(s[*n - 1])) (*n)--;
  return s;
}

}  // namespace

bool ask_values(const OptionTexts& texts, AskedCommand* cmd) {
  const Language lang = language();
  const bool echoed = ask_input_echoed();
  char value[kOptionCount][11];
  for (int k = 0; k < kOptionCount; k++) {
    const char* given = texts.given[k] ? texts.text[k] : "0";
    const bool pitch = k < 2;
    for (;;) {
      say(kQuestions[lang][k]);
      say(" [");
      ask_write_arg(given, std::strlen(given));
      say("]: ");
      char line[256];
      std::size_t n = 0;
      bool line_end = false;
      Answer a = read_answer(line, sizeof line, &n, &line_end);
      if (a == an_ended) {
        say("\n");
        say(kTexts[lang][tx_ended]);
        say("\n");
        return false;
      }
      // The next line starts where a terminal's Enter would have put it.
      if (!echoed || !line_end) say("\n");
      const char* s = trim(line, &n);
      if (a == an_line && n == 0) {
        n = std::strlen(given);
        s = trim(given, &n);
      }
      if (a == an_line && (pitch ? whole_pitch(s, n) : whole_count(s, n))) {
        std::memcpy(value[k], s, n);
        value[k][n] = '\0';
        break;
      }
      say(kTexts[lang][pitch ? tx_bad_pitch : tx_bad_count]);
      say("\n");
    }
  }

  std::memcpy(cmd->words[0], "plexar", sizeof "plexar");
  for (int k = 0; k < kOptionCount; k++) {
    char* w = cmd->words[k + 1];
    w[0] = '/';
    w[1] = kOptionLetters[k];
    std::memcpy(w + 2, value[k], std::strlen(value[k]) + 1);
  }
  for (int w = 0; w < kAskedArgc; w++) cmd->argv[w] = cmd->words[w];
  cmd->argv[kAskedArgc] = nullptr;

  say(kTexts[lang][tx_running]);
  for (int w = 0; w < kAskedArgc; w++) {
    if (w > 0) say(" ");
    say(cmd->words[w]);
  }
  say("\n");
  return true;
}
