// sjis_table_gen: makes sjis_table.inc, the characters of JIS X 0208 with
// their Shift-JIS codes, by which the program writes its texts for a
// Shift-JIS terminal (sjis_encode.cc).
//
//   build/tests/sjis_table_gen > src/console/sjis_table.inc
//   build/tests/sjis_table_gen --check src/console/sjis_table.inc
//
// (from the top of the tree, after a build with the tests). The first form
// writes the file; the second compares it with what this program writes
// and exits 1 if it differs, which the test sjis.table runs in every Linux
// build. The source is the C library's converter, which this tool may use
// and the program may not (a static program cannot load its modules): every
// double-byte code of the 84 rows of JIS X 0208 that SHIFT_JIS gives a
// character, and beside it the other code point that the Windows form
// CP932 gives the same code (U+FF5E for the wave dash 0x8160, U+FF0D for
// the minus 0x817C, and four more), so that a text written with either
// form's character finds its code.

#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The code point of the double-byte code lead trail in the character set
// cs, or 0 when it has none (or the converter is missing).
uint32_t code_point(const char* cs, unsigned lead, unsigned trail) {
  iconv_t cd = iconv_open("UTF-32LE", cs);
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  unsigned char out[8];
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  std::size_t il = 2, ol = sizeof out;
  std::size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || il != 0 || sizeof out - ol != 4) return 0;
  return out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
}

std::string table() {
  std::vector<std::pair<uint32_t, unsigned>> pairs;  // code point, code
  for (unsigned lead = 0x81; lead <= 0xEA; lead++) {
    if (lead > 0x9F && lead < 0xE0) continue;  // single bytes (katakana)
    for (unsigned trail = 0x40; trail <= 0xFC; trail++) {
      if (trail == 0x7F) continue;
      uint32_t cp = code_point("SHIFT_JIS", lead, trail);
      if (cp == 0) continue;
      unsigned code = lead << 8 | trail;
      pairs.emplace_back(cp, code);
      uint32_t win = code_point("CP932", lead, trail);
      if (win != 0 && win != cp) pairs.emplace_back(win, code);
    }
  }
  std::sort(pairs.begin(), pairs.end());
  std::string s =
      "// The characters of JIS X 0208 and their Shift-JIS codes, by code point,\n"
      "// for sjis_encode.cc. Made by sjis_table_gen.cc, which says how to make it\n"
      "// again: do not edit.\n"
      "constexpr int kJisCount = " +
      std::to_string(pairs.size()) +
      ";\n"
      "const JisChar kJis[kJisCount] = {\n";
  char line[64];
  for (std::size_t n = 0; n < pairs.size(); n++) {
    std::snprintf(line, sizeof line, "%s{0x%04X, 0x%04X},", n % 4 == 0 ? "    " : " ",
                  static_cast<unsigned>(pairs[n].first), pairs[n].second);
    s += line;
    if (n % 4 == 3 || n + 1 == pairs.size()) s += "\n";
  }
  s += "};\n";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::string want = table();
  if (want.find("{0x") == std::string::npos) {
    std::fputs("sjis_table_gen: the C library has no SHIFT_JIS converter\n", stderr);
    return 2;
  }
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
    std::FILE* f = std::fopen(argv[2], "rb");
    if (f == nullptr) {
      std::perror(argv[2]);
      return 1;
    }
    std::string have;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) have.append(buf, n);
    std::fclose(f);
    if (have != want) {
      std::fprintf(stderr, "%s is not what sjis_table_gen makes; run\n  sjis_table_gen > %s\n",
                   argv[2], argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc != 1) {
    std::fputs("usage: sjis_table_gen [--check FILE]\n", stderr);
    return 2;
  }
  std::fputs(want.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
