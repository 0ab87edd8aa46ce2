// put_e6 against snprintf("%.6e") and std::to_chars(scientific, 6), on the
// values the program writes (sums of two floats in [-1e5, 1e5] as double)
// and on random finite bit patterns. Run with --benchmark_repetitions=N
// --benchmark_report_aggregates_only=true to read medians.
#include "exchange/numfmt.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Feeds identical inputs to three number writers through one timed loop, so their items-per-second
// figures compare directly. Each input set is built on first use from a fixed seed and then shared
// by the three benchmarks that read it. The set size must stay a power of two, because the loop
// wraps its index with a mask.
constexpr std::size_t kValues = 1 << 16;

const std::vector<double>& float_sums() {
  static const std::vector<double> values = [] {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<float> in_range(-1e5f, 1e5f);
    std::vector<double> out(kValues);
    for (double& v : out) {
      const float a = in_range(rng), b = in_range(rng);
      v = static_cast<double>(a) + static_cast<double>(b);
    }
    return out;
  }();
  return values;
}

const std::vector<double>& bit_patterns() {
  static const std::vector<double> values = [] {
    std::mt19937_64 rng(43);
    std::vector<double> out;
    while (out.size() < kValues) {
      const std::uint64_t b = rng();
      double v;
      std::memcpy(&v, &b, sizeof v);
      // Drops infinities and NaNs, about one pattern in 2048, so the loop runs until enough finite
      // values remain.
      if (std::isfinite(v)) out.push_back(v);
    }
    return out;
  }();
  return values;
}

template <class Write>
void run(benchmark::State& state, const std::vector<double>& values,
         Write write) {
  char buf[64];
  std::size_t i = 0;
  for (auto _ : state) {
    char* end = write(buf, values[i]);
    // The pointer leads into buf, so together with the clobber below it forces the written bytes
    // to be stored on every pass.
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
    // After index 65535 the sum 65536 masks to 0, with no division inside the timed loop.
    i = (i + 1) & (kValues - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

char* with_put_e6(char* p, double v) { return put_e6(p, v); }

// snprintf's count leaves out the NUL, so the result points just past the last digit, as with the
// other writers.
char* with_snprintf(char* p, double v) {
  return p + std::snprintf(p, 64, "%.6e", v);
}

char* with_to_chars(char* p, double v) {
  return std::to_chars(p, p + 64, v, std::chars_format::scientific, 6).ptr;
}

// The set is an argument, so building it finishes before the timed loop starts.
void BM_put_e6_float_sums(benchmark::State& s) { run(s, float_sums(), with_put_e6); }
void BM_snprintf_float_sums(benchmark::State& s) { run(s, float_sums(), with_snprintf); }
void BM_to_chars_float_sums(benchmark::State& s) { run(s, float_sums(), with_to_chars); }
void BM_put_e6_bits(benchmark::State& s) { run(s, bit_patterns(), with_put_e6); }
void BM_snprintf_bits(benchmark::State& s) { run(s, bit_patterns(), with_snprintf); }
void BM_to_chars_bits(benchmark::State& s) { run(s, bit_patterns(), with_to_chars); }

BENCHMARK(BM_put_e6_float_sums);
BENCHMARK(BM_snprintf_float_sums);
BENCHMARK(BM_to_chars_float_sums);
BENCHMARK(BM_put_e6_bits);
BENCHMARK(BM_snprintf_bits);
BENCHMARK(BM_to_chars_bits);

}  // namespace

BENCHMARK_MAIN();
