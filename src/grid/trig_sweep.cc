// Opt-in sweep: the program's sine and cosine against the C library's at
// every angle the step vectors can meet. The direction angle is a float in
// [-pi/2, pi/2]; the across vector takes it plus the quarter turn. For each
// of those doubles the sweep counts where the two differ in the double
// result, in the result rounded to float, and in the float pitch component
// (float)(long double result * pitch) for a few pitches. On Linux this
// measures the program against glibc; anywhere, a float-level count above
// 0 names the first angles.
//
//   plexar_trig_sweep [THREADS]

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "grid/grid.h"

namespace {

constexpr double kQuarterTurn = 1.570796327;
const double kPitches[] = {1.0, 30.0, 50.0, 0.1, 12.5, 1e6};
constexpr int kPitchCount = sizeof kPitches / sizeof kPitches[0];

struct Count {
  uint64_t angles = 0, dbl = 0, flt = 0, pitch = 0;
  double first_flt = NAN, first_pitch = NAN;
};

// Bit for bit, so that 0 and -0 count as different.
bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void check(double x, Count* c) {
  for (int f = 0; f < 2; f++) {
    double mine = f ? grid_cos(x) : grid_sin(x);
    double lib = f ? std::cos(x) : std::sin(x);
    c->angles++;
    if (std::memcmp(&mine, &lib, sizeof mine) == 0) continue;
    c->dbl++;
    if (!same(static_cast<float>(mine), static_cast<float>(lib))) {
      if (c->flt++ == 0) c->first_flt = x;
    }
    for (int p = 0; p < kPitchCount; p++) {
      long double pm = static_cast<long double>(mine) * kPitches[p];
      long double pl = static_cast<long double>(lib) * kPitches[p];
      if (!same(static_cast<float>(pm), static_cast<float>(pl))) {
        if (c->pitch++ == 0) c->first_pitch = x;
      }
    }
  }
}

void sweep(uint32_t from, uint32_t to, Count* c) {
  // Non-negative floats by bit pattern up to pi/2, then their negatives.
  for (uint32_t b = from; b < to; b++) {
    float a;
    std::memcpy(&a, &b, sizeof a);
    for (int s = 0; s < 2; s++) {
      float xyf = s ? -a : a;
      double x = static_cast<double>(xyf);
      check(x, c);
      check(static_cast<double>(static_cast<long double>(xyf) + kQuarterTurn), c);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1]))
                              : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  float half_pi = 0x1.921fb6p+0f;  // pi/2 rounded to float
  uint32_t end;
  std::memcpy(&end, &half_pi, sizeof end);
  end++;
  std::vector<Count> counts(threads);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; t++) {
    uint32_t from = static_cast<uint32_t>(uint64_t{end} * t / threads);
    uint32_t to = static_cast<uint32_t>(uint64_t{end} * (t + 1) / threads);
    pool.emplace_back(sweep, from, to, &counts[t]);
  }
  Count all;
  for (unsigned t = 0; t < threads; t++) {
    pool[t].join();
    const Count& c = counts[t];
    all.angles += c.angles;
    all.dbl += c.dbl;
    if (c.flt && !all.flt) all.first_flt = c.first_flt;
    if (c.pitch && !all.pitch) all.first_pitch = c.first_pitch;
    all.flt += c.flt;
    all.pitch += c.pitch;
  }
  std::printf("%" PRIu64 " results: %" PRIu64 " differ as doubles, %" PRIu64
              " as floats, %" PRIu64 " pitch components of %d pitches\n",
              all.angles, all.dbl, all.flt, all.pitch, kPitchCount);
  if (all.flt) std::printf("first float difference at %a\n", all.first_flt);
  if (all.pitch) std::printf("first pitch difference at %a\n", all.first_pitch);
  return all.flt || all.pitch ? 1 : 0;
}
