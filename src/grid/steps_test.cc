#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "grid/grid.h"

namespace {

CopyJob job;

Status vectors(float x1, float y1, float x2, float y2, double hixf, double hiyf) {
  job_init(&job, hixf, hiyf, 0, 0);
  job.hp1xf = x1;
  job.hp1yf = y1;
  job.hp2xf = x2;
  job.hp2yf = y2;
  return pitch_vectors(&job);
}

// A float compared by its bits, so that neighbouring floats and the two
// zeros differ; shown as a hex float when a check fails.
struct Bits {
  uint32_t u;
};

Bits bits(float f) {
  Bits b;
  std::memcpy(&b.u, &f, sizeof b.u);
  return b;
}

bool operator==(Bits a, Bits b) { return a.u == b.u; }

std::ostream& operator<<(std::ostream& o, Bits b) {
  float f;
  std::memcpy(&f, &b.u, sizeof f);
  char s[48];
  std::snprintf(s, sizeof s, "%a (bits %08x)", static_cast<double>(f), static_cast<unsigned>(b.u));
  return o << s;
}

}  // namespace

// Expected values are the correctly rounded results of the steps as they are
// defined (each function in double, each store to single precision),
// worked out to high precision apart from this code; none of them lies
// near a point where single-precision rounding could go either way.
TEST(PitchVectors, Examples) {
  struct Row {
    float x1, y1, x2, y2;
    double hixf, hiyf;
    float xy, ax, ay, cx, cy;  // angle; vector along; vector across
  } rows[] = {
      // The quarter turn 1.570796327 is not pi/2: the across vector keeps
      // an x of -6.153103e-09.
      {0, 0, 10, 0, 50, 30, 0.0f, 0x1.9p+5f, 0.0f, -0x1.a6d688p-28f, 0x1.ep+4f},
      // 0.7853982; (35.35534, 35.35534); (-21.2132, 21.2132).
      {0, 0, 10, 10, 50, 30, 0x1.921fb6p-1f, 0x1.1ad7bcp+5f, 0x1.1ad7bcp+5f,
       -0x1.536948p+4f, 0x1.536948p+4f},
      // To the left of point 1: as the reflection, except that the zero
      // slope 0 / -10 is -0, and so are the angle and the y along.
      {0, 0, -10, 0, 50, 30, -0.0f, 0x1.9p+5f, -0.0f, -0x1.a6d688p-28f, 0x1.ep+4f},
      // -0.4636476; (44.72136, -22.36068); (13.41641, 26.83282), both ways.
      {0, 0, -10, 5, 50, 30, -0x1.dac67p-2f, 0x1.65c558p+5f, -0x1.65c558p+4f,
       0x1.ad5336p+3f, 0x1.ad5336p+4f},
      {0, 0, 10, -5, 50, 30, -0x1.dac67p-2f, 0x1.65c558p+5f, -0x1.65c558p+4f,
       0x1.ad5336p+3f, 0x1.ad5336p+4f},
      // Pitches 0: every vector is zero, the across x the negative one
      // (cos of the quarter turn is below zero).
      {0, 0, 10, 0, 0, 0, 0.0f, 0.0f, 0.0f, -0.0f, 0.0f},
  };
  for (const Row& r : rows) {
    ASSERT_EQ(vectors(r.x1, r.y1, r.x2, r.y2, r.hixf, r.hiyf), st_ok);
    SCOPED_TRACE(::testing::Message() << "point 2 (" << r.x2 << ", " << r.y2 << "), pitches "
                                      << r.hixf << ", " << r.hiyf);
    EXPECT_EQ(bits(job.xyf), bits(r.xy));
    EXPECT_EQ(bits(job.hp3xf), bits(r.ax));
    EXPECT_EQ(bits(job.hp3yf), bits(r.ay));
    EXPECT_EQ(bits(job.hp4xf), bits(r.cx));
    EXPECT_EQ(bits(job.hp4yf), bits(r.cy));
  }
}

TEST(PitchVectors, Faults) {
  EXPECT_EQ(vectors(10, 5, 10, 0, 50, 30), st_divide_by_0);  // vertical: slope -5/0
  EXPECT_EQ(vectors(10, 0, 10, 0, 50, 30), st_domain);       // the same point: 0/0
  EXPECT_EQ(vectors(0, 0, 10, 0, 1e39, 30), st_overflow);     // pitch too large for a float
  EXPECT_EQ(vectors(-3e38f, 0, 3e38f, 1, 1, 1), st_overflow); // the difference overflows
  EXPECT_EQ(vectors(0, 0, 10, 0, 0, 0), st_ok);
}

TEST(ScaledSteps, RatioOfScales) {
  ASSERT_EQ(vectors(0, 0, 10, 0, 50, 30), st_ok);
  job.lgf = 1.0f;
  job.lg1f = 2.0f;
  ASSERT_EQ(scaled_steps(&job), st_ok);
  // Group scale 2 over reference scale 1: every step doubled, exactly.
  EXPECT_EQ(bits(job.xp3f), bits(0x1.9p+6f));          // 100
  EXPECT_EQ(bits(job.yp3f), bits(0.0f));
  EXPECT_EQ(bits(job.xp4f), bits(-0x1.a6d688p-27f));   // -1.2306206e-08
  EXPECT_EQ(bits(job.yp4f), bits(0x1.ep+5f));          // 60
}

TEST(ScaledSteps, FirstFaultNamesIt) {
  struct Row {
    float x2, y2;  // reference point 2; point 1 is (0, 0)
    double hixf;   // pitch along; across, 30
    float lgf, lg1f;
    Status want;
  } rows[] = {
      // 50 * 1 / 0 comes before the 0 * 1 / 0 of the y component.
      {10, 0, 50, 0.0f, 1.0f, st_divide_by_0},
      // Pitch along 0: the first step is 0 * 1 / 0.
      {10, 0, 0, 0.0f, 1.0f, st_domain},
      // 50 * 1e30 / 1e-30 is far beyond a float.
      {10, 0, 50, 1e-30f, 1e30f, st_overflow},
      // An infinite scale, read from the header, raises nothing: at 45
      // degrees every step is an infinity, carried in.
      {10, 10, 50, 1.0f, INFINITY, st_ok},
      // At direction 0 the y along is 0, and 0 * inf is invalid.
      {10, 0, 50, 1.0f, INFINITY, st_domain},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "point 2 (" << r.x2 << ", " << r.y2 << "), pitch "
                                      << r.hixf << ", scales " << r.lgf << ", " << r.lg1f);
    ASSERT_EQ(vectors(0, 0, r.x2, r.y2, r.hixf, 30), st_ok);
    job.lgf = r.lgf;
    job.lg1f = r.lg1f;
    EXPECT_EQ(scaled_steps(&job), r.want);
  }
}
