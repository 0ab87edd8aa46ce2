// reader_sweep [N [SEED]]: reads N decimal numbers (default 100 million)
// through the exchange reader and compares each with strtof, and each as a
// token (token_number, in double precision) with strtod, in files of a
// million numbers. The files are read alternately one number at a time and
// in groups of three, as the body reads them. Prints "N checked, D differ"
// and the first that differ; exits 1 if any differ. The forms are those all
// accept: plain decimals of every length, exponents, the exact halfway
// points between two floats (decided by the digits far behind the point),
// subnormals and overflow.

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/numbers.h"
#include "exchange/reader.h"
#include "files/files.h"

namespace {

uint64_t state;

uint64_t next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

float random_float() {
  for (;;) {
    uint32_t b = static_cast<uint32_t>(next());
    float f;
    std::memcpy(&f, &b, sizeof f);
    if (std::isfinite(f)) return f;
  }
}

// The exact decimal value of the point halfway between f and the next
// float up, as %.*e with enough digits to be exact.
void halfway(char* out, std::size_t n, float f) {
  double h = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, INFINITY))) / 2;
  std::snprintf(out, n, "%.60e", h);  // halfway points of floats are exact doubles
}

void one(char* w, std::size_t n) {
  uint64_t x = next();
  switch (x % 8) {
    case 0: std::snprintf(w, n, "%.9g", static_cast<double>(random_float())); break;
    case 1: std::snprintf(w, n, "%.4f", static_cast<double>(static_cast<int64_t>(x >> 8) % 200000000) / 1e4); break;
    case 2: std::snprintf(w, n, "%" PRIu64 ".%" PRIu64, (x >> 8) % 100000, (x >> 30) % 10000000); break;
    case 3: halfway(w, n, random_float()); break;
    case 4: {
      float f = random_float();
      halfway(w, n, f);
      // Just above or below the halfway point.
      std::size_t len = std::strlen(w);
      char* e = std::strchr(w, 'e');
      std::string tail(e);
      std::snprintf(e, n - static_cast<std::size_t>(e - w), "%s%s", (x >> 9) & 1 ? "0000001" : "", tail.c_str());
      if (!((x >> 9) & 1) && len > 8) {
        // lower the last digit of the mantissa below the halfway point
        char* d = e - 1;
        while (*d == '0' && d > w + 2) *d-- = '9';
        if (*d >= '1' && *d <= '9') (*d)--;
      }
      break;
    }
    case 5: std::snprintf(w, n, "%.12e", std::ldexp(static_cast<double>(x >> 11), static_cast<int>((x >> 3) % 60) - 210)); break;
    case 6: std::snprintf(w, n, "-%.20g", std::ldexp(static_cast<double>(x >> 11), static_cast<int>((x >> 2) % 300) - 150)); break;
    default: std::snprintf(w, n, "%" PRIu64 "e%d", x % 1000000000, static_cast<int>((x >> 40) % 100) - 60); break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t total = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000000ull;
  state = argc > 2 ? std::strtoull(argv[2], nullptr, 10) | 1 : 0x2545F4914F6CDD1Dull;
  const uint64_t chunk = 1000000;
  const char* name = "reader_sweep.tmp";
  static Reader r;
  std::vector<std::string> words;
  uint64_t done = 0, differ = 0;
  while (done < total) {
    uint64_t n = total - done < chunk ? total - done : chunk;
    words.clear();
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr) return 2;
    for (uint64_t i = 0; i < n; i++) {
      char w[128];
      one(w, sizeof w);
      words.emplace_back(w);
      std::fputs(w, f);
      std::fputc(i % 7 == 0 ? '\n' : ' ', f);
    }
    if (std::fclose(f) != 0) return 2;
    int fd;
    unsigned mode;
    if (!open_input(name, &fd, &mode)) return 2;
    rd_init(&r, fd);
    const bool in_groups = done / chunk % 2 == 1;
    for (std::size_t i = 0; i < words.size(); i += 3) {
      float v[3] = {0.0f, 0.0f, 0.0f};
      float* pv[3] = {&v[0], &v[1], &v[2]};
      const int k = words.size() - i < 3 ? static_cast<int>(words.size() - i) : 3;
      int read = 0;
      if (in_groups) {
        read = next_numbers(&r, pv, k);
      } else {
        while (read < k && next_number(&r, pv[read])) read++;
      }
      for (int j = 0; j < k; j++) {
        const std::string& w = words[i + static_cast<std::size_t>(j)];
        float want = std::strtof(w.c_str(), nullptr);
        if (j >= read || std::memcmp(&v[j], &want, sizeof want) != 0) {
          if (differ++ < 10)
            std::printf("differ: %s read %a, strtof %a\n", w.c_str(), static_cast<double>(v[j]),
                        static_cast<double>(want));
        }
        double d = token_number(w.c_str()), dwant = std::strtod(w.c_str(), nullptr);
        if (std::memcmp(&d, &dwant, sizeof d) != 0) {
          if (differ++ < 10) std::printf("differ: %s as a token %a, strtod %a\n", w.c_str(), d, dwant);
        }
      }
    }
    close_file(fd);
    done += n;
  }
  std::remove(name);
  std::printf("%" PRIu64 " checked, %" PRIu64 " differ\n", done, differ);
  return differ == 0 ? 0 : 1;
}
