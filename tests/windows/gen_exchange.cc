// Writes one random exchange file and a random command line for it, for the
// cross-build differential test. The same seed gives the same bytes.
//
//   plexar_gen SEED DIR [RECORDS]
//                          writes DIR/jwc_temp.txt (or none) and DIR/args;
//                          the body has up to 24 records, or RECORDS
//
// The files stay within the layouts the host writes, and stray into what a
// careless host or a damaged file could hold: CR LF and LF mixed, a Ctrl-Z
// and junk behind it, malformed, infinite and overflowing numbers, long
// tokens and lines, Shift-JIS bytes, a missing separator, no group or a zero
// scale, reference points on a vertical line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "exchange/records.h"

namespace {

uint64_t rng;
uint64_t next() {  // xorshift64*
  rng ^= rng >> 12;
  rng ^= rng << 25;
  rng ^= rng >> 27;
  return rng * 0x2545F4914F6CDD1Dull;
}
int pick(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
bool chance(int percent) { return pick(100) < percent; }

std::string out;
const char* eol = "\n";

void line_end() {
  if (chance(3)) out += '\r';  // a lone CR is dropped on reading
  out += chance(10) ? (eol[0] == '\n' ? "\r\n" : "\n") : eol;
}

std::string integer(int lo, int hi) { return std::to_string(lo + pick(hi - lo + 1)); }

// A number as a host or a hand might write it.
std::string number() {
  std::string s;
  int sign = pick(10);
  if (sign < 3) s += '-';
  else if (sign == 3) s += '+';
  switch (pick(20)) {
    case 0: return s + "1e39";               // beyond a float
    case 1: return s + "1e-50";              // below the smallest float
    case 2: return (sign < 5 ? "-" : "+") + std::string(pick(2) ? "INF" : "NAN");
    case 3: return s + ".";                  // no digits
    case 4: return s + "1.2.3";
    case 5: return s + "5e";                 // exponent without digits
    case 6: return s + integer(0, 9) + "E+" + integer(0, 12);
    case 7: return s + "." + integer(0, 99999);
    case 8: return s + integer(0, 999) + ".";
    case 9: return s + "123456789012345678901234567890";
    case 10: case 11:
      return s + integer(0, 99999) + "." + integer(0, 999999) + "e" + integer(-20, 20);
    default:
      return s + integer(0, 5000) + (chance(60) ? "." + integer(0, 999) : "");
  }
}

std::string plain_number() {  // a coordinate a host would write
  std::string s = chance(30) ? "-" : "";
  return s + integer(0, 3000) + "." + integer(0, 999999);
}

std::string coordinate() { return chance(96) ? plain_number() : number(); }

void space() {
  int k = pick(12);
  if (k == 0) out += '\t';
  else if (k == 1) out += "  ";
  else if (k == 2) line_end();  // numbers may run across lines
  else out += ' ';
}

const char* const kSjis[] = {"\x83\x74\x83\x40\x83\x43\x83\x8B", "\x8B\x4C\x98\x5E",
                             "\x81\x99", "\x82\xA0\x82\xA2", "\xB1\xB2"};

std::string text() {
  std::string s;
  int words = pick(4);
  for (int w = 0; w < words; w++) {
    s += ' ';
    s += chance(40) ? kSjis[pick(5)] : "note" + integer(0, 99);
  }
  return s;
}

std::string long_token(char c) { return std::string(static_cast<std::size_t>(250 + pick(20)), c); }

void header() {
  bool scales = chance(97);
  bool group = chance(96);
  bool p1 = chance(90), p2 = chance(90);
  int items = 3 + pick(6);
  // The scales usually come first: a group named before them has scale 0.
  bool scales_first = chance(85);
  for (int n = 0; n < items || scales || group || p1 || p2; n++) {
    int k = n == 0 && scales_first ? 0 : pick(9);
    if (k == 0 && scales) {
      out += "hs";
      for (int g = 0; g < 16; g++) {
        space();
        int s = pick(60);
        out += s == 0 ? "0" : s == 1 ? number() : s < 30 ? "1" : s < 40 ? "2" : s < 50 ? "0.5"
             : s < 55 ? "-3" : plain_number();
      }
      scales = false;
    } else if (k == 1 && group) {
      const char* g[] = {"lg0", "lg1", "lgA", "lgf", "lg-1", "lg0x1F", "lg", "lgZZ"};
      out += g[chance(70) ? pick(4) : pick(8)];
      group = false;
    } else if (k == 2 && p1) {
      out += "hp1 " + coordinate() + " " + coordinate();
      p1 = false;
    } else if (k == 3 && p2) {
      // Now and then on the vertical through hp1 (the slope divides by 0).
      out += "hp2 " + (chance(5) ? std::string("0") : coordinate()) + " " + coordinate();
      p2 = false;
    } else if (k == 4) {
      const char* a[] = {"ly1", "lt3", "lc2", "lc12345", "ly", "lt0"};
      out += a[pick(6)];
    } else if (k == 5) {
      out += "ver 4.10" + text();
    } else if (k == 6 && chance(20)) {
      out += chance(50) ? "# comment" : "#x";  // ends the scan, not the copy
    } else if (k == 7 && chance(10)) {
      out += long_token('h');
    } else {
      out += "cl" + integer(0, 9) + text();
    }
    line_end();
  }
}

void body(long records) {
  for (long n = 0; n < records; n++) {
    int k = pick(20);
    if (k < 8) {  // a line segment
      out += coordinate();
      for (int v = 0; v < 3; v++) {
        space();
        out += coordinate();
      }
    } else if (k < 13) {  // a positioned record
      constexpr int kinds = sizeof kPositionedPrefixes / sizeof kPositionedPrefixes[0];
      out += kPositionedPrefixes[pick(kinds)];
      if (chance(20)) out += integer(0, 9);
      out += " " + coordinate() + " " + coordinate();
      if (chance(5)) out += " " + std::string(static_cast<std::size_t>(240 + pick(40)), 'r');
      else out += text();
    } else if (k < 17) {  // an attribute token
      const char* a[] = {"lg0", "lg1", "lg2", "lgF", "ly2", "lt1", "lc9", "cn12", "pn3"};
      out += a[pick(9)];
    } else if (k == 17) {
      out += chance(50) ? "hs" : "zz";  // a line segment whose x1 is 0
    } else if (k == 18 && chance(30)) {
      out += long_token('9');
    } else if (k == 19 && chance(25)) {
      out += chance(50) ? "+INF 1 2 3" : "1 -NAN 2 3";
    } else {
      out += plain_number() + " " + plain_number() + " 0 0";
    }
    line_end();
  }
}

std::string option_value(char opt) {
  if (opt == 'm' || opt == 'n') {
    int k = pick(20);
    if (k == 0) return "-" + integer(1, 3);
    if (k == 1) return "65537";  // the low 16 bits: 1
    if (k == 2) return "";
    if (k == 3) return "2x";
    return integer(0, 4);
  }
  int k = pick(20);
  if (k == 0) return "1e39";  // too large for a float pitch
  if (k == 1) return "";
  if (k == 2) return "abc";
  if (k == 3) return "12345678901234";  // cut to ten characters
  if (k < 8) return integer(-100, 100);
  return number();
}

std::string args() {
  std::string a;
  const char opts[] = {'x', 'y', 'm', 'n'};
  int count = pick(7);
  for (int n = 0; n < count; n++) {
    int k = pick(12);
    if (k == 0) a += "-x5";
    else if (k == 1) a += "/q9";
    else if (k == 2) a += "/x/y";
    else {
      char o = opts[pick(4)];
      a += '/';
      a += chance(25) ? static_cast<char>(o - 'a' + 'A') : o;
      a += option_value(o);
    }
    a += '\n';
  }
  return a;
}

bool write_file(const std::string& path, const std::string& s) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fputs("usage: plexar_gen SEED DIR [RECORDS]\n", stderr);
    return 2;
  }
  rng = std::strtoull(argv[1], nullptr, 10) * 0x9E3779B97F4A7C15ull + 1;
  for (int n = 0; n < 4; n++) next();
  std::string dir = argv[2];
  eol = chance(50) ? "\r\n" : "\n";

  if (chance(2)) return write_file(dir + "/args", args()) ? 0 : 1;  // no file at all
  header();
  if (!chance(3)) {  // now and then no separator line
    out += '#';
    out += eol;
  }
  body(argc == 4 ? std::strtol(argv[3], nullptr, 10) : pick(25));
  if (chance(10)) out += "\x1A" "after the end 1 2 3 4\n";
  return write_file(dir + "/jwc_temp.txt", out) && write_file(dir + "/args", args()) ? 0 : 1;
}
