// numfmt_sweep [N [SEED]]: compares put_e6 with snprintf("%.6e") on N values
// (default 100 million) and prints "N checked, D differ", then the first
// values that differ. Exits 1 if any differ. The values come in blocks of
// 2^20, each from its own seeded generator, so a run is the same whatever the
// number of threads. Four kinds take turns:
//   random finite bit patterns, subnormals included;
//   sums of two floats in [-1e5, 1e5] as double, what the program writes;
//   exact ties N/2 * 10^j and their neighbours;
//   decimals of eight digits ending in 5 (near-ties) at any exponent, up to
//   two ulps either side.
#include "exchange/numfmt.h"

#include <atomic>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t kBlock = std::uint64_t{1} << 20;

std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15u;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
  return x ^ (x >> 31);
}

double from_bits(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

double random_bits(std::mt19937_64& rng) {
  for (;;) {
    const double v = from_bits(rng());
    if (std::isfinite(v)) return v;
  }
}

double float_sum(std::mt19937_64& rng) {
  std::uniform_real_distribution<float> in_range(-1e5f, 1e5f);
  const float a = in_range(rng), b = in_range(rng);
  return static_cast<double>(a) + static_cast<double>(b);
}

// N/2 * 10^j for odd N in (2*10^6, 2*10^7), j in [-10, 12], as a double
// exactly (for j < 0, 5^-j must divide N).
double tie(std::mt19937_64& rng) {
  const std::uint64_t lo = 2000001, hi = 19999999;
  for (;;) {
    const int j = static_cast<int>(rng() % 23) - 10;
    std::uint64_t p5 = 1;
    for (int i = 0; i < (j < 0 ? -j : j); ++i) p5 *= 5;
    if (j >= 0) {
      const std::uint64_t n = (lo + rng() % (hi - lo + 1)) | 1;
      return std::ldexp(static_cast<double>(n * p5), j - 1);
    }
    const std::uint64_t omin = (lo + p5 - 1) / p5, omax = hi / p5;
    const std::uint64_t o = (omin + rng() % (omax - omin + 1)) | 1;
    if (o <= omax) return std::ldexp(static_cast<double>(o), j - 1);
  }
}

double near_tie(std::mt19937_64& rng) {
  char text[40];
  const unsigned digits = 1000000 + static_cast<unsigned>(rng() % 9000000);
  const int e = static_cast<int>(rng() % 633) - 324;
  std::snprintf(text, sizeof text, "%u5e%d", digits, e - 7);
  return std::strtod(text, nullptr);
}

double step(double v, int ulps) {
  for (; ulps > 0; --ulps) v = std::nextafter(v, HUGE_VAL);
  for (; ulps < 0; ++ulps) v = std::nextafter(v, -HUGE_VAL);
  return v;
}

double value(std::mt19937_64& rng, std::uint64_t i) {
  double v;
  switch (i % 4) {
    case 0:
      return random_bits(rng);
    case 1:
      return float_sum(rng);
    case 2:
      v = step(tie(rng), static_cast<int>(rng() % 3) - 1);
      break;
    default:
      v = step(near_tie(rng), static_cast<int>(rng() % 5) - 2);
      break;
  }
  if (!std::isfinite(v)) v = std::copysign(1.0, v);
  return (rng() & 1) != 0 ? -v : v;
}

// The C library's "%.6e", which glibc rounds exactly; elsewhere (the
// Windows runtime writes three exponent digits) the standard library's exact
// conversion stands in.
int reference_e6(char* buf, std::size_t size, double v) {
#ifdef __GLIBC__
  return std::snprintf(buf, size, "%.6e", v);
#else
  return static_cast<int>(
      std::to_chars(buf, buf + size, v, std::chars_format::scientific, 6).ptr -
      buf);
#endif
}

struct Shared {
  std::uint64_t count, seed;
  std::atomic<std::uint64_t> next_block{0};
  std::atomic<std::uint64_t> differ{0};
  std::mutex report_lock;
  std::vector<std::string> report;
};

void work(Shared* s) {
  char got[kNumMax], want[64];
  for (;;) {
    const std::uint64_t block = s->next_block.fetch_add(1);
    const std::uint64_t first = block * kBlock;
    if (first >= s->count) return;
    const std::uint64_t last =
        s->count - first < kBlock ? s->count : first + kBlock;
    std::mt19937_64 rng(mix(s->seed ^ mix(block)));
    for (std::uint64_t i = first; i < last; ++i) {
      const double v = value(rng, i);
      const std::size_t n = static_cast<std::size_t>(put_e6(got, v) - got);
      const int m = reference_e6(want, sizeof want, v);
      if (n == static_cast<std::size_t>(m) && std::memcmp(got, want, n) == 0) {
        continue;
      }
      s->differ.fetch_add(1);
      std::lock_guard<std::mutex> hold(s->report_lock);
      if (s->report.size() < 20) {
        char line[128];
        std::snprintf(line, sizeof line, "%a: got %.*s, want %s", v,
                      static_cast<int>(n), got, want);
        s->report.push_back(line);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Shared s;
  s.count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000000;
  s.seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  unsigned threads = std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work, &s);
  for (std::thread& t : pool) t.join();
  const std::uint64_t differ = s.differ.load();
  std::printf("%" PRIu64 " checked, %" PRIu64 " differ\n", s.count, differ);
  for (const std::string& line : s.report) std::printf("  %s\n", line.c_str());
  return differ == 0 ? 0 : 1;
}
