// The command line, read last to first.

#include "run/options.h"

#include <cmath>
#include <cstring>

#include "exchange/numbers.h"
#include "run/job.h"

namespace {

bool same_option(const char* buf, const char* opt) {
  for (; *buf != '\0' && *opt != '\0'; buf++, opt++) {
    char c = *buf >= 'A' && *buf <= 'Z' ? static_cast<char>(*buf - 'A' + 'a') : *buf;
    if (c != *opt) return false;
  }
  return *buf == *opt;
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
    if (same_option(buf, "/x")) {
      mid(buf, arg, 3, 10);
      note_text(t, 0, buf);
      o->hixf = option_real(buf);
    }
    if (same_option(buf, "/y")) {
      mid(buf, arg, 3, 10);
      note_text(t, 1, buf);
      o->hiyf = option_real(buf);
    }
    if (same_option(buf, "/m")) {
      mid(buf, arg, 3, 10);
      note_text(t, 2, buf);
      o->noxi = option_int(buf);
    }
    if (same_option(buf, "/n")) {
      mid(buf, arg, 3, 10);
      note_text(t, 3, buf);
      o->noyi = option_int(buf);
    }
  }
  // The values asked for are checked one by one instead.
  if (ask) return ps_ask;
  if (std::isinf(o->hixf) || std::isinf(o->hiyf)) return ps_overflow;
  return ps_run;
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
    "exchange file jwc_temp.txt of the current directory, along the line\n"
    "through the header's reference points hp1 and hp2, each copy's offset\n"
    "scaled by its group's scale over that of the first group the header\n"
    "names; the result replaces jwc_temp.txt.\n"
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
