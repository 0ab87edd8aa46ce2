// Fuzz target: the command line. The input's bytes, cut at every NUL, are
// the arguments after the program name; parse_options must read them as
// the documented rules say, which are written out here again without its
// code:
//   - "/?", "-?", "-h" or "--help" anywhere ask for the usage text, and
//     nothing else counts; else "--version" anywhere for the version;
//   - else "--ask" anywhere asks for the values, with the options read as
//     below as their defaults (an overflow is then no matter);
//   - an argument is an option when it starts with '/' and the letter x, y,
//     m or n of either case; its value is what follows, up to ten
//     characters; other arguments are ignored;
//   - when an option is given twice, the first one counts;
//   - a pitch (/x, /y) is a real by the program's number syntax after
//     leading white space, without the INF and NAN words, 0 when none is
//     there; one too large for a double is an overflow;
//   - a count (/m, /n) is a decimal integer after leading white space, with
//     an optional sign, keeping its low 16 bits; 0 when none is there;
//   - a value that is itself "/" and a later option's letter (in the order
//     x, y, m, n) sets that option too, to 0: "/x/y" sets both.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "run/options.h"

namespace {

[[noreturn]] void fail(const char* what, const std::vector<std::string>& args) {
  std::fprintf(stderr, "options fuzz: %s\n", what);
  for (const std::string& a : args) std::fprintf(stderr, "  argument [%s]\n", a.c_str());
  std::abort();
}

bool space(char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_space(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && space(s[i])) i++;
  return i;
}

// [sign] (digits [. [digits]] | . digits) [(e|E) [sign] [digits]]; the
// exponent counts only with its digits. The text that the grammar accepts
// is handed to strtod as plain decimal, which it rounds correctly.
double real_of(const std::string& v) {
  std::size_t i = skip_space(v);
  std::string t;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) t.push_back(v[i++]);
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < v.size() && digit(v[i])) t.push_back(v[i++]), int_digits++;
  if (i < v.size() && v[i] == '.') {
    std::size_t j = i + 1;
    while (j < v.size() && digit(v[j])) j++;
    frac_digits = j - i - 1;
    if (int_digits > 0 || frac_digits > 0) {
      t.append(v, i, j - i);
      i = j;
    }
  }
  if (int_digits == 0 && frac_digits == 0) return 0.0;
  if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < v.size() && (v[j] == '+' || v[j] == '-')) j++;
    std::size_t k = j;
    while (k < v.size() && digit(v[k])) k++;
    if (k > j) t += "e" + v.substr(i + 1, k - i - 1);
  }
  return std::strtod(t.c_str(), nullptr);
}

int16_t count_of(const std::string& v) {
  std::size_t i = skip_space(v);
  bool neg = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) neg = v[i++] == '-';
  unsigned n = 0;  // modulo 2^16 all along
  for (; i < v.size() && digit(v[i]); i++) n = (n * 10 + static_cast<unsigned>(v[i] - '0')) % 65536;
  if (neg) n = (65536 - n) % 65536;
  return static_cast<int16_t>(n >= 32768 ? static_cast<int>(n) - 65536 : static_cast<int>(n));
}

int letter_index(char c) {
  const char* p = std::strchr("xymn", c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return c != '\0' && p != nullptr ? static_cast<int>(p - "xymn") : -1;
}

struct Want {
  Parsed parsed;
  double x, y;
  int16_t m, n;
};

Want expected(const std::vector<std::string>& args) {
  Want w{ps_run, 0.0, 0.0, 0, 0};
  bool version = false, ask = false;
  for (const std::string& a : args) {
    if (a == "/?" || a == "-?" || a == "-h" || a == "--help") return {ps_help, 0.0, 0.0, 0, 0};
    version = version || a == "--version";
    ask = ask || a == "--ask";
  }
  if (version) return {ps_version, 0.0, 0.0, 0, 0};
  bool taken[4] = {false, false, false, false};
  auto set = [&](int field, const std::string& value) {
    if (taken[field]) return;
    taken[field] = true;
    if (field == 0) w.x = real_of(value);
    if (field == 1) w.y = real_of(value);
    if (field == 2) w.m = count_of(value);
    if (field == 3) w.n = count_of(value);
  };
  for (const std::string& a : args) {
    if (a.size() < 2 || a[0] != '/') continue;
    int field = letter_index(a[1]);
    if (field < 0) continue;
    std::string value = a.substr(2, 10);
    set(field, value);
    if (value.size() == 2 && value[0] == '/') {
      int next = letter_index(value[1]);
      if (next > field) set(next, value);
    }
  }
  if (ask)
    w.parsed = ps_ask;
  else if (std::isinf(w.x) || std::isinf(w.y))
    w.parsed = ps_overflow;
  return w;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size && args.size() <= 12; i++) {
    if (data[i] == 0)
      args.emplace_back();
    else if (args.back().size() < 200)
      args.back().push_back(static_cast<char>(data[i]));
  }
  if (size == 0) args.clear();
  std::vector<std::string> kept = args;
  std::vector<char*> argv;
  static char name[] = "plexar";
  argv.push_back(name);
  for (std::string& a : kept) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  Options o;
  Parsed p = parse_options(static_cast<int>(argv.size() - 1), argv.data(), &o);
  Want w = expected(args);
  if (p != w.parsed) fail("help, version, ask, run or overflow", args);
  if (p == ps_help || p == ps_version) return 0;
  if (!same_bits(o.hixf, w.x)) fail("the pitch along (/x)", args);
  if (!same_bits(o.hiyf, w.y)) fail("the pitch across (/y)", args);
  if (o.noxi != w.m) fail("the count along (/m)", args);
  if (o.noyi != w.n) fail("the count across (/n)", args);
  return 0;
}
