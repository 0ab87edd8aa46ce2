// The body rewrite: every record becomes its shifted copies.

#include <cmath>
#include <cstring>

#include "exchange/fpfaults.h"
#include "grid/grid.h"
#include "grid/grid_internal.h"

namespace {

using ld = long double;

inline bool finite2(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

// The computations of the cell loop, done again one by one to name a fault
// (exchange/fpfaults.h): n results a[k] op b[k], each stored as a float (an
// offset) or as a double (a printed coordinate).
enum Op { op_times, op_plus };
enum Store { as_float, as_double };

// The first fault among them, or st_ok. A double result that is not a
// number is an invalid operation even when its operands carried the NaN in
// quietly: it would be printed.
Status first_fault(const float* a, const ld* b, int n, Op op, Store store) {
  fp_clear();
  for (int k = 0; k < n; k++) {
    // volatile: the operands are read after the flags were cleared, and each
    // result exists before its flags are looked at; the compiler would
    // otherwise be free to compute on the local copies earlier.
    volatile float x = a[k];
    volatile ld y = b[k];
    ld v = op == op_times ? ld{x} * y : ld{x} + y;
    volatile double d = store == as_double ? static_cast<double>(v) : 0.0;
    volatile float f = store == as_float ? static_cast<float>(v) : 0.0f;
    Status st = fp_status();
    if (st != st_ok) return st;
    if (store == as_double && std::isnan(d)) return st_domain;
    (void)f;
  }
  return st_ok;
}

// The copies of one record, in the order (0,1) ... (0,n), (1,0) ... (m,n).
// The across offset is accumulated in single precision, not multiplied.
Status cell_loop(CopyJob* job, bool positioned) {
  const int npr = positioned ? 2 : 4;
  const float at[4] = {job->x1f, job->y1f, job->x2f, job->y2f};
  Status st;
  for (job->i = 0; job->i <= job->noxi; job->i++) {
    job->xf = static_cast<float>(ld{job->xp3f} * job->i);
    job->yf = static_cast<float>(ld{job->yp3f} * job->i);
    if (!finite2(job->xf, job->yf) && fp_faults()) {
      const float a[2] = {job->xp3f, job->yp3f};
      const ld b[2] = {static_cast<ld>(job->i), static_cast<ld>(job->i)};
      if ((st = first_fault(a, b, 2, op_times, as_float)) != st_ok) return st;
    }
    for (job->j = 0; job->j <= job->noyi; job->j++) {
      if (job->i != 0 || job->j != 0) {
        double v[4];
        v[0] = static_cast<double>(ld{job->xf} + job->x1f);
        v[1] = static_cast<double>(ld{job->yf} + job->y1f);
        if (!positioned) {
          v[2] = static_cast<double>(ld{job->xf} + job->x2f);
          v[3] = static_cast<double>(ld{job->yf} + job->y2f);
        }
        bool finite = std::isfinite(v[0]) && std::isfinite(v[1]) &&
                      (positioned || (std::isfinite(v[2]) && std::isfinite(v[3])));
        if (!finite) {
          const float off[4] = {job->xf, job->yf, job->xf, job->yf};
          const ld b[4] = {at[0], at[1], at[2], at[3]};
          if ((st = first_fault(off, b, npr, op_plus, as_double)) != st_ok) return st;
        }
        if (positioned)
          wr_positioned(&job->fpo, job->aa, v[0], v[1], &job->rest);
        else
          wr_numbers(&job->fpo, v, 4);
      }
      const float a[2] = {job->xf, job->yf};
      job->xf = static_cast<float>(ld{job->xf} + job->xp4f);
      job->yf = static_cast<float>(ld{job->yf} + job->yp4f);
      if (!finite2(job->xf, job->yf) && fp_faults()) {
        const ld b[2] = {job->xp4f, job->yp4f};
        if ((st = first_fault(a, b, 2, op_plus, as_float)) != st_ok) return st;
      }
    }
  }
  return st_ok;
}

}  // namespace

Status rewrite_token(CopyJob* job) {
  Reader* r = &job->fpi;
  const Token* t = &job->buf1;
  mid(job->aa, t->s, 1, 2);

  if (std::strcmp(job->aa, "lg") == 0) select_group(job, t->s);

  Status st;
  RecordKind kind = record_kind(job->aa);
  if (kind == rk_positioned) {
    float* v[2] = {&job->x1f, &job->y1f};
    next_numbers(r, v, 2);
    if (!rest_of_line(r, &job->rest)) return st_no_memory;
    if (r->failed) return st_not_read;
    if ((st = scaled_steps(job)) != st_ok) return st;
    return cell_loop(job, true);
  }

  if (kind == rk_attribute) {
    // Only the token itself; what follows it on its line comes as tokens.
    wr_text(&job->fpo, t->s, t->len);
    wr_text(&job->fpo, "\n", 1);
    return st_ok;
  }

  // A line segment: the token itself is x1.
  job->x1f = static_cast<float>(token_number(t->s));
  if (!std::isfinite(job->x1f) && (st = fp_status()) != st_ok) return st;
  float* v[3] = {&job->y1f, &job->x2f, &job->y2f};
  next_numbers(r, v, 3);
  if (r->failed) return st_not_read;
  if ((st = scaled_steps(job)) != st_ok) return st;
  return cell_loop(job, false);
}
