// Prints the pitch vectors of a fixed sweep of reference-point pairs as hex
// floats, one pair a line, so that two builds of the program can be diffed:
// every whole-degree direction at several distances and origins, steep and
// shallow slopes down to the smallest and largest floats, and random pairs.
// The inputs come from the program's own arithmetic and a fixed generator,
// so every build sweeps the same pairs.
//
//   plexar_pitches [RANDOM_PAIRS]
//
// Each line: the status, hp1 and hp2, the pitches, xyf, the vectors along
// and across, then the sine and cosine of the two angles as doubles.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "grid/grid.h"
#include "run/job.h"
#include "run/run.h"

namespace {

CopyJob job;

// A hex float written digit by digit, the same text on every C library.
void put_bits(uint64_t sign, int exp, uint64_t frac, int frac_bits, int bias, int exp_max) {
  int digits = (frac_bits + 3) / 4;
  uint64_t f = frac << (digits * 4 - frac_bits);
  if (sign) std::putchar('-');
  if (exp == exp_max) {
    if (frac == 0) std::fputs("inf", stdout);
    else std::printf("nan:%llx", static_cast<unsigned long long>(frac));
  } else if (exp == 0 && frac == 0) {
    std::fputs("0x0p+0", stdout);
  } else if (exp == 0) {
    std::printf("0x0.%0*llxp%+d", digits, static_cast<unsigned long long>(f), 1 - bias);
  } else {
    std::printf("0x1.%0*llxp%+d", digits, static_cast<unsigned long long>(f), exp - bias);
  }
  std::putchar(' ');
}

void put_float(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  put_bits(b >> 31, static_cast<int>((b >> 23) & 0xFF), b & 0x7FFFFF, 23, 127, 0xFF);
}

void put_double(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  put_bits(b >> 63, static_cast<int>((b >> 52) & 0x7FF), b & 0xFFFFFFFFFFFFFull, 52, 1023,
           0x7FF);
}

void pair(float x1, float y1, float x2, float y2, double hixf, double hiyf) {
  job_init(&job, hixf, hiyf, 0, 0);
  job.hp1xf = x1;
  job.hp1yf = y1;
  job.hp2xf = x2;
  job.hp2yf = y2;
  Status st = pitch_vectors(&job);
  std::printf("%d ", static_cast<int>(st));
  for (float v : {x1, y1, x2, y2}) put_float(v);
  put_double(hixf);
  put_double(hiyf);
  for (float v : {job.xyf, job.hp3xf, job.hp3yf, job.hp4xf, job.hp4yf}) put_float(v);
  double a = static_cast<double>(job.xyf);
  double b = static_cast<double>(static_cast<long double>(job.xyf) + static_cast<long double>(1.570796327));
  for (double v : {grid_sin(a), grid_cos(a), grid_sin(b), grid_cos(b)}) put_double(v);
  std::putchar('\n');
}

const double kPitches[][2] = {{50, 30}, {1, 1}, {12.5, -7.25}, {1e6, 1e-3}, {-3, 0.1}};

void pitches_for(float x1, float y1, float x2, float y2) {
  for (const auto& p : kPitches) pair(x1, y1, x2, y2, p[0], p[1]);
}

void whole_degrees() {
  const float origins[][2] = {{0, 0}, {-50.5f, 20.25f}, {1e5f, -1e5f}};
  const float radii[] = {1, 10, 123.456f, 1e4f, 1e-3f};
  for (const auto& o : origins) {
    for (float r : radii) {
      for (int deg = -360; deg <= 360; deg++) {
        double t = deg * (3.14159265358979323846 / 180);
        float x2 = static_cast<float>(o[0] + r * grid_cos(t));
        float y2 = static_cast<float>(o[1] + r * grid_sin(t));
        pitches_for(o[0], o[1], x2, y2);
      }
    }
  }
}

void slopes() {
  // dy/dx from 2^-149 to 2^127 and 10^-45 to 10^38, both signs, both ways.
  for (int k = -149; k <= 127; k++) {
    float v = static_cast<float>(std::ldexp(1.0, k));
    for (float s : {1.0f, -1.0f}) {
      pitches_for(0, 0, 1, s * v);
      pitches_for(0, 0, s * v, 1);
      pitches_for(3, -2, 3 + s * v, -1);
    }
  }
  for (int k = -45; k <= 38; k++) {
    float v = std::strtof(("1e" + std::to_string(k)).c_str(), nullptr);
    for (float s : {1.0f, -1.0f}) {
      pitches_for(0, 0, 1, s * v);
      pitches_for(0, 0, s * v, 1);
    }
  }
  // A difference of -0 across: the angle is -0, and so is its sine.
  pitches_for(0, 0, 1, -0.0f);
  pitches_for(5, 0, -5, -0.0f);
  pitches_for(0, -0.0f, 1, 0);
  // One float step off the vertical and off the horizontal.
  for (float x : {1.0f, 100.0f, 1e7f}) {
    float up = std::nextafter(x, 2 * x), down = std::nextafter(x, 0.0f);
    pitches_for(x, 0, up, 1000);
    pitches_for(x, 0, down, -1000);
    pitches_for(0, x, 1000, up);
    pitches_for(0, x, -1000, down);
  }
}

uint64_t rng = 0x9E3779B97F4A7C15ull;
uint64_t next() {  // xorshift64*
  rng ^= rng >> 12;
  rng ^= rng << 25;
  rng ^= rng >> 27;
  return rng * 0x2545F4914F6CDD1Dull;
}

float random_float() {
  switch (next() % 4) {
    case 0:  // a drawing coordinate
      return static_cast<float>(static_cast<int64_t>(next() % 2000001) - 1000000) / 1000.0f;
    case 1:  // a small integer
      return static_cast<float>(static_cast<int64_t>(next() % 201) - 100);
    case 2: {  // any magnitude
      double m = static_cast<double>(next() >> 11) / 9007199254740992.0;
      int e = static_cast<int>(next() % 120) - 60;
      return static_cast<float>((next() & 1 ? -m : m) * std::ldexp(1.0, e));
    }
    default: {  // any finite bit pattern
      for (;;) {
        uint32_t b = static_cast<uint32_t>(next());
        float f;
        std::memcpy(&f, &b, sizeof f);
        if (std::isfinite(f)) return f;
      }
    }
  }
}

double random_pitch() {
  switch (next() % 3) {
    case 0: return static_cast<double>(next() % 1000);
    case 1: return static_cast<double>(static_cast<int64_t>(next() % 2000001) - 1000000) / 997.0;
    default: return static_cast<double>(next() >> 11) * std::ldexp(1.0, -40);
  }
}

void random_pairs(long n) {
  for (long i = 0; i < n; i++) {
    float x1 = random_float(), y1 = random_float(), x2 = random_float(), y2 = random_float();
    double hx = random_pitch();
    pair(x1, y1, x2, y2, hx, random_pitch());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own process set-up: on Windows, standard output in
  // binary mode.
  process_setup();
  long n = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  whole_degrees();
  slopes();
  random_pairs(n);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
