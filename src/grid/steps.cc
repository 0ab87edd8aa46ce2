// The step vectors of the array.

#include <cmath>

#include "exchange/fpfaults.h"
#include "grid/grid.h"

// The quarter turn as the program has always used it, not the exact pi/2:
// the across vector is off a right angle by about 2e-10 rad.
constexpr double kQuarterTurn = 1.570796327;

namespace {

using ld = long double;

inline float to_float(ld v) { return static_cast<float>(v); }

}  // namespace

// The flags are tested after every store, so that the first faulting
// computation names the fault.
Status pitch_vectors(CopyJob* job) {
  Status st;
  fp_clear();
  job->hp3xf = to_float(ld{job->hp2xf} - job->hp1xf);
  if ((st = fp_status()) != st_ok) return st;
  job->hp3yf = to_float(ld{job->hp2yf} - job->hp1yf);
  if ((st = fp_status()) != st_ok) return st;

  // The one-argument arctangent of the slope: the angle lies between -pi/2
  // and pi/2, so for a positive pitch the first axis points towards +x.
  // volatile: the quotient must exist before its flags are looked at.
  volatile double slope = static_cast<double>(ld{job->hp3yf} / job->hp3xf);
  if ((st = fp_status()) != st_ok) return st;
  job->xyf = static_cast<float>(grid_atan(slope));
  if ((st = fp_status()) != st_ok) return st;

  double a = static_cast<double>(job->xyf);
  job->hp3xf = to_float(ld{grid_cos(a)} * job->hixf);
  if ((st = fp_status()) != st_ok) return st;
  job->hp3yf = to_float(ld{grid_sin(a)} * job->hixf);
  if ((st = fp_status()) != st_ok) return st;
  double b = static_cast<double>(ld{job->xyf} + ld{kQuarterTurn});
  job->hp4xf = to_float(ld{grid_cos(b)} * job->hiyf);
  if ((st = fp_status()) != st_ok) return st;
  job->hp4yf = to_float(ld{grid_sin(b)} * job->hiyf);
  return fp_status();
}

namespace {

// Product first, then the quotient.
inline float scaled(float v, float lg1f, float lgf) {
  return to_float(ld{v} * lg1f / lgf);
}

}  // namespace

Status scaled_steps(CopyJob* job) {
  // In the body the flags are clear, and looked at only when a result is
  // not finite (exchange/fpfaults.h).
  job->xp3f = scaled(job->hp3xf, job->lg1f, job->lgf);
  job->yp3f = scaled(job->hp3yf, job->lg1f, job->lgf);
  job->xp4f = scaled(job->hp4xf, job->lg1f, job->lgf);
  job->yp4f = scaled(job->hp4yf, job->lg1f, job->lgf);
  if (std::isfinite(job->xp3f) && std::isfinite(job->yp3f) &&
      std::isfinite(job->xp4f) && std::isfinite(job->yp4f))
    return st_ok;
  if (fp_status() == st_ok) return st_ok;  // an infinite scale, carried in
  // Do the four again one by one to find the first that faulted.
  const float* src[4] = {&job->hp3xf, &job->hp3yf, &job->hp4xf, &job->hp4yf};
  float* dst[4] = {&job->xp3f, &job->yp3f, &job->xp4f, &job->yp4f};
  fp_clear();
  for (int n = 0; n < 4; n++) {
    *dst[n] = scaled(*src[n], job->lg1f, job->lgf);
    Status st = fp_status();
    if (st != st_ok) return st;
  }
  return st_domain;  // not reached: the same computations fault again
}
