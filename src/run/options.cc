// The command line, read last to first.

#include "run/options.h"

#include <cmath>
#include <cstring>

#include "exchange/numbers.h"
#include "run/job.h"

namespace {

// Whether buf is exactly the option of the letter (lower case), the
// letter in either case.
bool same_option(const char* buf, char letter) {
  if (buf[0] != '/' || buf[1] == '\0' || buf[2] != '\0') return false;
  char c = buf[1] >= 'A' && buf[1] <= 'Z' ? static_cast<char>(buf[1] - 'A' + 'a') : buf[1];
  return c == letter;
}

const char* skip_space(const char* s) {
  while (*s == ' ' || (*s >= 0x09 && *s <= 0x0D)) s++;
  return s;
}

// A decimal real, read into *v (0.0 when there is no number); returns the
// bytes read, white space before the number included. There is no INF or
// NAN word here.
std::size_t scan_option_real(const char* s, double* v) {
  const char* p = skip_space(s);
  std::size_t used = scan_number(p, false, v);
  if (used == 0) {
    *v = 0.0;
    return 0;
  }
  return static_cast<std::size_t>(p - s) + used;
}

double option_real(const char* s) {
  double v;
  scan_option_real(s, &v);
  return v;
}

// A decimal integer cut to its low 16 bits; no number gives 0.
int16_t option_int(const char* s) {
  s = skip_space(s);
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  uint32_t n = 0;
  for (; *s >= '0' && *s <= '9'; s++) n = n * 10 + static_cast<uint32_t>(*s - '0');
  if (neg) n = 0u - n;
  return static_cast<int16_t>(static_cast<uint16_t>(n & 0xFFFFu));
}

// The value of option k (in the order of kOptionLetters), read from its
// text.
void store_value(Options* o, int k, const char* value) {
  switch (k) {
    case 0:
      o->hixf = option_real(value);
      break;
    case 1:
      o->hiyf = option_real(value);
      break;
    case 2:
      o->noxi = option_int(value);
      break;
    default:
      o->noyi = option_int(value);
      break;
  }
}

bool help_request(const char* a) {
  return !std::strcmp(a, "/?") || !std::strcmp(a, "-?") || !std::strcmp(a, "-h") ||
         !std::strcmp(a, "--help");
}

// The value text of option n, as the reader is about to read it: mid has
// cut it to ten characters at most.
void note_text(OptionTexts* t, int n, const char* value) {
  if (t == nullptr) return;
  std::size_t len = std::strlen(value);
  if (len >= sizeof t->text[n]) len = sizeof t->text[n] - 1;
  std::memcpy(t->text[n], value, len);
  t->text[n][len] = '\0';
  t->given[n] = true;
}

}  // namespace

Parsed parse_options(int argc, char** argv, Options* o, OptionTexts* t) {
  o->hixf = o->hiyf = 0.0;
  o->noxi = o->noyi = 0;
  if (t != nullptr) {
    for (int n = 0; n < kOptionCount; n++) {
      t->text[n][0] = '\0';
      t->given[n] = false;
    }
  }
  // No word of the requests below is an option, so a host's command line
  // never holds one; wherever they stand, nothing is run.
  bool version = false, ask = false;
  for (int n = 1; n < argc; n++) {
    if (help_request(argv[n])) return ps_help;
    if (!std::strcmp(argv[n], "--version")) version = true;
    if (!std::strcmp(argv[n], "--ask")) ask = true;
  }
  if (version) return ps_version;
  char buf[20];
  for (int n = argc - 1; n >= 1; n--) {
    const char* arg = argv[n];
    // Each comparison sees the buffer as the one before left it, so that
    // after a match the later ones compare the value text: /x/y sets both.
    mid(buf, arg, 1, 2);
    for (int k = 0; k < kOptionCount; k++) {
      if (!same_option(buf, kOptionLetters[k])) continue;
      mid(buf, arg, 3, 10);
      note_text(t, k, buf);
      store_value(o, k, buf);
    }
  }
  // The values asked for are checked one by one instead.
  if (ask) return ps_ask;
  if (std::isinf(o->hixf) || std::isinf(o->hiyf)) return ps_overflow;
  return ps_run;
}

bool ignored_word(const char* arg) {
  if (help_request(arg) || !std::strcmp(arg, "--version") || !std::strcmp(arg, "--ask"))
    return false;
  // What the reader's first comparisons see.
  char buf[20];
  mid(buf, arg, 1, 2);
  for (int k = 0; k < kOptionCount; k++)
    if (same_option(buf, kOptionLetters[k])) return false;
  return true;
}

bool whole_pitch(const char* s, std::size_t n) {
  if (n == 0 || n > 10) return false;
  char buf[11];
  std::memcpy(buf, s, n);
  buf[n] = '\0';
  double v;
  return scan_option_real(buf, &v) == n && std::isfinite(v);
}

bool whole_count(const char* s, std::size_t n) {
  if (n == 0 || n > 10) return false;
  std::size_t i = s[0] == '+' || s[0] == '-' ? 1 : 0;
  bool neg = s[0] == '-';
  if (i == n) return false;
  uint32_t v = 0;
  for (; i < n; i++) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + static_cast<uint32_t>(s[i] - '0');
    if (v > 32767) return false;
  }
  return !neg || v == 0;
}

const char kUsage[] =
    "usage: plexar [/xPITCH] [/yPITCH] [/mCOUNT] [/nCOUNT]\n"
    "       plexar --ask [/xPITCH] [/yPITCH] [/mCOUNT] [/nCOUNT]\n"
    "       plexar --help | --version\n"
    "\n"
    "Writes a rectangular array of shifted copies of every figure in the\n"
    "exchange file jwc_temp.txt of the current directory. The array runs\n"
    "along the line through the header's reference points hp1 and hp2 and\n"
    "across it; each copy's offset is scaled by its group's scale over that\n"
    "of the first group the header names. The result replaces jwc_temp.txt.\n"
    "\n"
    "  /xPITCH  pitch along the line (real)\n"
    "  /yPITCH  pitch across it (real)\n"
    "  /mCOUNT  extra copies along the line (integer)\n"
    "  /nCOUNT  extra copies across it (integer)\n"
    "  --ask    ask for the four values on the console, one line each from\n"
    "           standard input, with the options given as the defaults,\n"
    "           then show the command and run it\n"
    "\n"
    "The letter may be of either case; the value follows it directly.\n"
    "Options not given are 0. The result is written to temp.txt first.\n"
    "--help (or /?, -?, -h) and --version, anywhere on the command line,\n"
    "print this text or the version and change no file.\n"
    "\n";

const char kUsageJapanese[] =
    "使い方: plexar [/xピッチ] [/yピッチ] [/m複写数] [/n複写数]\n"
    "        plexar --ask [/xピッチ] [/yピッチ] [/m複写数] [/n複写数]\n"
    "        plexar --help | --version\n"
    "\n"
    "現在のディレクトリにある jwc_temp.txt の図形を、縦横に並べて複写します\n"
    "（矩形配列複写）。複写は、ヘッダーの基準点 hp1 と hp2 を通る直線に沿った\n"
    "方向と、それに直交する方向に並びます。ずらす距離は、図形のグループの縮尺\n"
    "と、ヘッダーで最初に指定されたグループの縮尺との比に合わせて変わります。\n"
    "結果はいったん temp.txt に書き込み、jwc_temp.txt と置き換えます。\n"
    "\n"
    "  /xピッチ   基準線方向のピッチ（実数）\n"
    "  /yピッチ   直交方向のピッチ（実数）\n"
    "  /m複写数   基準線方向に追加する複写数（整数）\n"
    "  /n複写数   直交方向に追加する複写数（整数）\n"
    "  --ask      4 つの値の入力を求めてから実行します。値は標準入力から 1 行\n"
    "             ずつ読み、同じコマンド ラインに書いたオプションの値を既定値\n"
    "             とします。実行するコマンドを表示してから実行します。\n"
    "\n"
    "英字は大文字でも小文字でもかまいません。値は英字のすぐ後ろに書きます。\n"
    "指定しなかったオプションの値は 0 です。--help（/?、-?、-h）と\n"
    "--version は、コマンド ラインのどこにあっても、この説明またはバージョンを\n"
    "表示するだけで、ファイルを変更しません。\n"
    "\n";
