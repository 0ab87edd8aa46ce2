// The body rewrite: every record becomes its shifted copies.

#include <cfenv>
#include <cmath>
#include <cstring>

#include "grid/grid.h"
#include "grid/grid_internal.h"

namespace {

using ld = long double;

constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

bool is_positioned(const char* aa) {
  static const char* const kinds[] = {"pt", "ci", "ch", "cv", "cs",
                                      "cr", "co", "cp", "ct"};
  for (const char* k : kinds)
    if (std::strcmp(aa, k) == 0) return true;
  return false;
}

bool is_attribute(const char* aa) {
  static const char* const kinds[] = {"lg", "ly", "lt", "lc", "cn", "pn"};
  for (const char* k : kinds)
    if (std::strcmp(aa, k) == 0) return true;
  return false;
}

// What was computed since the flags were last tested, so that a fault can
// be traced to the first computation that raised it.
struct Since {
  bool step;          // xf, yf advanced across, from sx, sy
  float sx, sy;
  bool row;           // xf, yf set for a new row i
};

// Does the computations of `since` and then the printed sums again, in
// program order, and names the first fault. A sum that is not a number is
// an invalid operation even when its operands carried the NaN in quietly.
Status trace_fault(const CopyJob* job, const Since& since, int npr) {
  std::feclearexcept(FE_ALL_EXCEPT);
  Status st;
  // volatile: each result must exist before its flags are looked at.
  volatile float xf = since.sx, yf = since.sy;
  if (since.step) {
    xf = static_cast<float>(ld{since.sx} + job->xp4f);
    if ((st = fe_status()) != st_ok) return st;
    yf = static_cast<float>(ld{since.sy} + job->yp4f);
    if ((st = fe_status()) != st_ok) return st;
  }
  if (since.row) {
    xf = static_cast<float>(ld{job->xp3f} * job->i);
    if ((st = fe_status()) != st_ok) return st;
    yf = static_cast<float>(ld{job->yp3f} * job->i);
    if ((st = fe_status()) != st_ok) return st;
  }
  const float off[4] = {xf, yf, xf, yf};
  const float* at[4] = {&job->x1f, &job->y1f, &job->x2f, &job->y2f};
  for (int n = 0; n < npr; n++) {
    volatile double v = static_cast<double>(ld{off[n]} + *at[n]);
    if ((st = fe_status()) != st_ok) return st;
    if (std::isnan(v)) return st_domain;
  }
  return st_domain;  // not reached: the same computations fault again
}

// The copies of one record, in the order (0,1) ... (0,n), (1,0) ... (m,n).
// The across offset is accumulated in single precision, not multiplied.
Status cell_loop(CopyJob* job, bool positioned) {
  const int npr = positioned ? 2 : 4;
  Since since = {false, 0.0f, 0.0f, false};
  for (job->i = 0; job->i <= job->noxi; job->i++) {
    job->xf = static_cast<float>(ld{job->xp3f} * job->i);
    job->yf = static_cast<float>(ld{job->yp3f} * job->i);
    since.row = true;
    for (job->j = 0; job->j <= job->noyi; job->j++) {
      if (job->i != 0 || job->j != 0) {
        double v[4];
        v[0] = static_cast<double>(ld{job->xf} + job->x1f);
        v[1] = static_cast<double>(ld{job->yf} + job->y1f);
        if (!positioned) {
          v[2] = static_cast<double>(ld{job->xf} + job->x2f);
          v[3] = static_cast<double>(ld{job->yf} + job->y2f);
        }
        bool nan = std::isnan(v[0]) || std::isnan(v[1]) ||
                   (!positioned && (std::isnan(v[2]) || std::isnan(v[3])));
        if (std::fetestexcept(kFaults) || nan)
          return trace_fault(job, since, npr);
        if (positioned)
          wr_positioned(&job->fpo, job->aa, v[0], v[1], &job->rest);
        else
          wr_numbers(&job->fpo, v, 4);
      } else if (std::fetestexcept(kFaults)) {
        return trace_fault(job, since, 0);
      }
      since = {true, job->xf, job->yf, false};
      job->xf = static_cast<float>(ld{job->xf} + job->xp4f);
      job->yf = static_cast<float>(ld{job->yf} + job->yp4f);
    }
  }
  if (since.step && std::fetestexcept(kFaults)) return trace_fault(job, since, 0);
  return st_ok;
}

}  // namespace

Status rewrite_token(CopyJob* job) {
  Reader* r = &job->fpi;
  const Token* t = &job->buf1;
  mid(job->aa, t->s, 1, 2);

  if (std::strcmp(job->aa, "lg") == 0) {
    job->lgi = static_cast<int16_t>(group_number(t->s));
    if (job->lgi >= 0 && job->lgi < kGroups) job->lg1f = job->hs[job->lgi];
  }

  Status st;
  if (is_positioned(job->aa)) {
    float* v[2] = {&job->x1f, &job->y1f};
    next_numbers(r, v, 2);
    if (!rest_of_line(r, &job->rest)) return st_no_memory;
    if (r->failed) return st_not_read;
    if ((st = scaled_steps(job)) != st_ok) return st;
    return cell_loop(job, true);
  }

  if (is_attribute(job->aa)) {
    // Only the token itself; what follows it on its line comes as tokens.
    wr_text(&job->fpo, t->s, t->len);
    wr_text(&job->fpo, "\n", 1);
    return st_ok;
  }

  // A line segment: the token itself is x1.
  std::feclearexcept(FE_ALL_EXCEPT);
  job->x1f = static_cast<float>(token_number(t->s));
  if ((st = fe_status()) != st_ok) return st;
  float* v[3] = {&job->y1f, &job->x2f, &job->y2f};
  next_numbers(r, v, 3);
  if (r->failed) return st_not_read;
  if ((st = scaled_steps(job)) != st_ok) return st;
  return cell_loop(job, false);
}
