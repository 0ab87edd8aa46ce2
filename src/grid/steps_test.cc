#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

std::string g7(float v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.7g", static_cast<double>(v));
  return s;
}

}  // namespace

TEST(PitchVectors, Examples) {
  struct Row {
    float x1, y1, x2, y2;
    const char *xy, *ax, *ay, *cx, *cy;
  } rows[] = {
      {0, 0, 10, 0, "0", "50", "0", "-6.153103e-09", "30"},
      {0, 0, 10, 10, "0.7853982", "35.35534", "35.35534", "-21.2132", "21.2132"},
      // To the left of point 1: as the reflection (the zero slope is -0 here).
      {0, 0, -10, 0, "-0", "50", "-0", "-6.153103e-09", "30"},
      {0, 0, -10, 5, "-0.4636476", "44.72136", "-22.36068", "13.41641", "26.83282"},
      {0, 0, 10, -5, "-0.4636476", "44.72136", "-22.36068", "13.41641", "26.83282"},
  };
  for (const Row& r : rows) {
    ASSERT_EQ(vectors(r.x1, r.y1, r.x2, r.y2, 50, 30), st_ok);
    EXPECT_EQ(g7(job.xyf), r.xy) << r.x2 << "," << r.y2;
    EXPECT_EQ(g7(job.hp3xf), r.ax) << r.x2 << "," << r.y2;
    EXPECT_EQ(g7(job.hp3yf), r.ay) << r.x2 << "," << r.y2;
    EXPECT_EQ(g7(job.hp4xf), r.cx) << r.x2 << "," << r.y2;
    EXPECT_EQ(g7(job.hp4yf), r.cy) << r.x2 << "," << r.y2;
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
  EXPECT_EQ(job.xp3f, 100.0f);
  EXPECT_EQ(job.yp4f, 60.0f);
  EXPECT_EQ(job.xp4f, 2 * job.hp4xf);
}

TEST(ScaledSteps, FirstFaultNamesIt) {
  ASSERT_EQ(vectors(0, 0, 10, 0, 50, 30), st_ok);
  job.lgf = 0.0f;
  job.lg1f = 1.0f;
  // 50 * 1 / 0 comes before the 0 * 1 / 0 of the y component.
  EXPECT_EQ(scaled_steps(&job), st_divide_by_0);
  ASSERT_EQ(vectors(0, 0, 10, 0, 0, 30), st_ok);
  job.lgf = 0.0f;
  job.lg1f = 1.0f;
  EXPECT_EQ(scaled_steps(&job), st_domain);
  ASSERT_EQ(vectors(0, 0, 10, 0, 50, 30), st_ok);
  job.lgf = 1e-30f;
  job.lg1f = 1e30f;
  EXPECT_EQ(scaled_steps(&job), st_overflow);
}
