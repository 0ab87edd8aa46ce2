// The questions of plexar --ask and the checks of their answers.

#include "run/ask.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/sjis.h"
#include "language/language.h"

namespace {

// The four questions, in the order of kOptionLetters; the default and
// ": " follow each.
const char* const kQuestions[lang_count][kOptionCount] = {
    {"Pitch along the reference line, /x", "Pitch across it, /y",
     "Extra copies along the reference line, /m", "Extra copies across it, /n"},
    {"基準線方向のピッチ /x", "直交方向のピッチ /y", "基準線方向に追加する複写数 /m",
     "直交方向に追加する複写数 /n"},
};

enum Text {
  tx_bad_pitch,
  tx_bad_count,
  // The same, for an answer that holds characters other than ASCII ones
  // and the full-width forms read as them: a Japanese user is told to type
  // the number in half-width characters.
  tx_bad_pitch_wide,
  tx_bad_count_wide,
  tx_running,
  tx_ended,
  tx_count
};

const char* const kTexts[lang_count][tx_count] = {
    {"A pitch is a number of at most ten characters, such as 50 or 12.5.",
     "A count is a whole number from 0 to 32767.",
     "A pitch is a number of at most ten characters, such as 50 or 12.5.",
     "A count is a whole number from 0 to 32767.", "Running: ",
     "The input ended before all four values were given; nothing was changed."},
    {"ピッチは 50 や 12.5 のような 10 文字以内の数値で入力してください。",
     "複写数は 0 から 32767 までの整数で入力してください。",
     "ピッチは、50 や 12.5 のような 10 文字以内の数値を半角で入力してください。",
     "複写数は、0 から 32767 までの整数を半角で入力してください。", "実行するコマンド: ",
     "入力が途中で終わったため、処理を中止しました。ファイルは変更されていません。"},
};

// Set once a write has failed: the texts are given up, the questions go on.
bool broken = false;
// The lines that the questions and their answers have taken so far.
int lines = 0;

void say(const char* utf8) {
  for (const char* c = utf8; *c != '\0'; c++) lines += *c == '\n';
  if (!broken && !write_text(stdout, utf8, std::strlen(utf8))) broken = true;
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

bool ascii(const char* s, std::size_t n) {
  for (std::size_t i = 0; i < n; i++)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

}  // namespace

Answer read_input_line(char* buf, std::size_t cap, std::size_t* n, bool* line_end) {
  char raw[256];
  std::size_t len = 0;
  bool too_long = false;
  int c;
  while ((c = std::getc(stdin)) != EOF && c != '\n') {
    if (len < sizeof raw) {
      raw[len++] = static_cast<char>(c);
    } else {
      too_long = true;
    }
  }
  if (c == EOF && len == 0 && !too_long) return an_ended;
  *line_end = c == '\n';
  if (*line_end && len > 0 && raw[len - 1] == '\r') len--;
  *n = input_to_utf8(raw, len, buf, cap);
  return too_long ? an_too_long : an_line;
}

std::size_t narrow_answer(char* s, std::size_t n) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < n;) {
    // U+FF0B to U+FF19, U+2212 and U+3000 are three bytes each.
    std::size_t len = 0;
    const uint32_t cp = utf8_char(reinterpret_cast<const unsigned char*>(s + i), n - i, &len);
    char c = '\0';
    if (cp >= 0xFF10 && cp <= 0xFF19) c = static_cast<char>('0' + (cp - 0xFF10));
    if (cp == 0xFF0B) c = '+';
    if (cp == 0xFF0D || cp == 0x2212) c = '-';
    if (cp == 0xFF0E) c = '.';
    if (cp == 0x3000) c = ' ';
    if (len == 3 && c != '\0') {
      s[out++] = c;
      i += 3;
    } else {
      s[out++] = s[i++];
    }
  }
  return out;
}

bool ask_values(const OptionTexts& texts, AskedCommand* cmd) {
  broken = false;
  lines = 0;
  const Language lang = text_language(stdout);
  const bool echoed = ask_input_echoed();
  ask_begin();
  char value[kOptionCount][11];
  for (int k = 0; k < kOptionCount; k++) {
    const char* given = texts.given[k] ? texts.text[k] : "0";
    const bool pitch = k < 2;
    for (;;) {
      say(kQuestions[lang][k]);
      say(" [");
      if (!broken && !ask_write_arg(given, std::strlen(given))) broken = true;
      say("]: ");
      char line[768];  // 256 bytes of input, in UTF-8
      std::size_t n = 0;
      bool line_end = false;
      Answer a = ask_read_line(line, sizeof line, &n, &line_end);
      if (a == an_ended) {
        say("\n");
        say(kTexts[lang][tx_ended]);
        say("\n");
        return false;
      }
      // The next line starts where a terminal's Enter would have put it.
      if (!echoed || !line_end) {
        say("\n");
      } else {
        lines++;
      }
      n = narrow_answer(line, n);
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
      Text why = pitch ? tx_bad_pitch : tx_bad_count;
      if (a == an_line && !ascii(s, n)) why = pitch ? tx_bad_pitch_wide : tx_bad_count_wide;
      say(kTexts[lang][why]);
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
  ask_end(lines);
  return true;
}
