// Writes a large exchange file for the benchmarks: a header with 16 group
// scales and two reference points, then a body of line segments and
// positioned records over several groups, with CR LF line ends.
//
//   plexar_bigfile RECORDS [SEED] [segments] > jwc_temp.txt
// With "segments" the body holds line segments only.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

uint64_t state = 88172645463325252ull;

uint64_t next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// A coordinate in [-10000, 10000) with four decimals, as hosts write them.
double coord() { return static_cast<double>(next() % 200000000) / 10000.0 - 10000.0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: plexar_bigfile RECORDS [SEED] [segments]\n", stderr);
    return 1;
  }
  long records = std::atol(argv[1]);
  if (argc > 2) state ^= std::strtoull(argv[2], nullptr, 10) * 0x9E3779B97F4A7C15ull;
  bool segments_only = argc > 3;
  static char buf[1 << 20];
  std::setvbuf(stdout, buf, _IOFBF, sizeof buf);
  std::printf("hs 1 2 0.5 1.5 1 1 1 1 1 1 1 1 1 1 1 1\r\n");
  std::printf("lg0 ly1 lt1 lc2\r\nhp1 0 0\r\nhp2 100 37\r\n#\r\n");
  static const char* const kinds[] = {"ci", "ch", "pt", "cs"};
  for (long i = 0; i < records; i++) {
    uint64_t r = segments_only ? 99 : next() % 100;
    if (r < 2) {
      std::printf("lg%X\r\n", static_cast<unsigned>(next() % 4));
    } else if (r < 30) {
      const char* k = kinds[next() % 4];
      if (k[1] == 'h')
        std::printf("%s %.4f %.4f 0 1 0 Label text\r\n", k, coord(), coord());
      else
        std::printf("%s %.4f %.4f 2.5\r\n", k, coord(), coord());
    } else {
      std::printf("%.4f %.4f %.4f %.4f\r\n", coord(), coord(), coord(), coord());
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
