// A body record, read from the input and written as its shifted copies,
// and the remembered tokens that close the output.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "exchange/fpfaults.h"
#include "exchange/reader.h"
#include "exchange/records.h"
#include "exchange/writer.h"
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

// Whether the magnitude of v, read from its bits, is below 2^e; never for
// an infinity or a NaN.
inline bool below(float v, int e) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return (b & 0x7FFFFFFFu) < static_cast<uint32_t>(127 + e) << 23;
}

// Whether no computation of a record's copies can fault or end in a value
// that is not finite, so that none needs a look: the coordinates are finite
// and the steps below 2^110. Then every offset stays below 2^127, far from
// the float limit of 2^128: 32767 steps along and 32768 across make less
// than 2^126, and the roundings of as many sums add less than 1%.
bool plain_record(const BodyRecord* r, bool positioned) {
  return below(r->x1f, 128) && below(r->y1f, 128) &&
         (positioned || (below(r->x2f, 128) && below(r->y2f, 128))) &&
         below(r->xp3f, 110) && below(r->yp3f, 110) && below(r->xp4f, 110) &&
         below(r->yp4f, 110);
}

// One step across: the offset plus the step across, each sum stored in
// single precision, and the fault it raised named (unless kPlain, where
// none can be raised).
template <bool kPlain>
inline Status step_across(float* xf, float* yf, float xp4f, float yp4f, bool* off_finite) {
  const float a[2] = {*xf, *yf};
  *xf = static_cast<float>(ld{*xf} + xp4f);
  *yf = static_cast<float>(ld{*yf} + yp4f);
  *off_finite = kPlain || finite2(*xf, *yf);
  if (*off_finite || !fp_faults()) return st_ok;
  const ld b[2] = {xp4f, yp4f};
  return first_fault(a, b, 2, op_plus, as_float);
}

// The copies of one record in the cells from ... to - 1 of the order
// (0,0), (0,1) ... (0,n), (1,0) ... (m,n), the cell (0,0) writing nothing.
// The across offset is accumulated in single precision, not multiplied: a
// span that starts inside a row first adds the steps before it, with the
// same tests, writing nothing. The cell it ended in goes to *at; a write
// that failed ends it at the next line. Unless kPlain, every offset is
// tested, and a printed coordinate too, where a coordinate is not finite
// (the sum of two finite floats always is).
template <bool kPositioned, bool kPlain>
Status cell_loop(const BodyRecord* r, int32_t m, int32_t n, int64_t from, int64_t to, Writer* w,
                 Cell* cell) {
  const float xp3f = r->xp3f, yp3f = r->yp3f, xp4f = r->xp4f, yp4f = r->yp4f;
  const float at[4] = {r->x1f, r->y1f, r->x2f, r->y2f};
  const bool at_finite = finite2(at[0], at[1]) && (kPositioned || finite2(at[2], at[3]));
  // The span's first cell, i and skip (the cells of its row before it),
  // and its last, i_last and j_last. With n negative no cell gets a copy,
  // yet the offsets along are computed, and may fault, as the order has
  // them.
  int32_t i = 0, j = 0, skip = 0, i_last = m, j_last = n;
  if (n >= 0 && (from > 0 || to < record_cells(m, n))) {
    const int64_t row = n + 1ll;
    i = static_cast<int32_t>(from / row);
    skip = static_cast<int32_t>(from % row);
    i_last = static_cast<int32_t>((to - 1) / row);
    j_last = static_cast<int32_t>((to - 1) % row);
  }
  Status st = st_ok;
  float xf = cell->xf, yf = cell->yf;
  for (; i <= i_last; i++) {
    const float fi = static_cast<float>(i);  // exact: i < 2^24
    xf = static_cast<float>(ld{xp3f} * fi);
    yf = static_cast<float>(ld{yp3f} * fi);
    bool off_finite = kPlain || finite2(xf, yf);
    if (!off_finite && fp_faults()) {
      const float a[2] = {xp3f, yp3f};
      const ld b[2] = {static_cast<ld>(i), static_cast<ld>(i)};
      if ((st = first_fault(a, b, 2, op_times, as_float)) != st_ok) goto out;
    }
    j = 0;
    if (skip > 0) {
      for (; j < skip; j++)
        if ((st = step_across<kPlain>(&xf, &yf, xp4f, yp4f, &off_finite)) != st_ok) goto out;
      skip = 0;
    }
    const int32_t last = i < i_last ? n : j_last;
    for (; j <= last; j++) {
      if (i != 0 || j != 0) {
        double v[4];
        v[0] = static_cast<double>(ld{xf} + at[0]);
        v[1] = static_cast<double>(ld{yf} + at[1]);
        if (!kPositioned) {
          v[2] = static_cast<double>(ld{xf} + at[2]);
          v[3] = static_cast<double>(ld{yf} + at[3]);
        }
        if (!kPlain && !(at_finite && off_finite)) {
          bool finite = std::isfinite(v[0]) && std::isfinite(v[1]) &&
                        (kPositioned || (std::isfinite(v[2]) && std::isfinite(v[3])));
          if (!finite) {
            const float off[4] = {xf, yf, xf, yf};
            const ld b[4] = {at[0], at[1], at[2], at[3]};
            if ((st = first_fault(off, b, kPositioned ? 2 : 4, op_plus, as_double)) != st_ok)
              goto out;
          }
        }
        if (kPositioned)
          wr_positioned(w, r->aa, v[0], v[1], r->text, r->len);
        else
          wr_segment(w, v[0], v[1], v[2], v[3]);
        if (w->failed) {
          st = st_not_written;
          goto out;
        }
      }
      if ((st = step_across<kPlain>(&xf, &yf, xp4f, yp4f, &off_finite)) != st_ok) goto out;
    }
  }
out:
  cell->i = i;
  cell->j = j;
  cell->xf = xf;
  cell->yf = yf;
  return st;
}

// The scaled steps of a record. They depend on nothing but the current
// scale, so they are the last record's unless a group token came between;
// a computation that faulted has ended the run. An unknown scale gives
// unknown steps, which the reader ahead fills in once it knows it.
Status record_steps(CopyJob* job) {
  if (!job->steps_due) return st_ok;
  job->steps_due = false;
  if (is_unknown(job->lg1f)) {
    job->xp3f = job->yp3f = job->xp4f = job->yp4f = unknown_value();
    return st_ok;
  }
  return scaled_steps(job);
}

}  // namespace

Status read_record(CopyJob* job, BodyRecord* rec) {
  Reader* r = &job->fpi;
  const Token* t = &job->buf1;
  RecordKind kind = record_kind(t->s);
  Status st;
  rec->kind = kind;

  if (kind == rk_segment) {
    // The token itself is x1.
    job->x1f = static_cast<float>(token_value(t));
    if (!std::isfinite(job->x1f) && (st = fp_status()) != st_ok) return st;
    float* v[3] = {&job->y1f, &job->x2f, &job->y2f};
    next_numbers(r, v, 3);
    if (r->failed) return st_not_read;
    if ((st = record_steps(job)) != st_ok) return st;
  } else {
    // The prefix: both bytes are letters.
    job->aa[0] = rec->aa[0] = t->s[0];
    job->aa[1] = rec->aa[1] = t->s[1];
    job->aa[2] = '\0';
    if (kind == rk_attribute) {
      if (job->aa[0] == 'l' && job->aa[1] == 'g') {
        select_group(job, t->s);
        job->steps_due = true;
      }
      // Only the token itself; what follows it on its line comes as tokens.
      rec->text = t->s;
      rec->len = t->len;
      return st_ok;
    }
    float* v[2] = {&job->x1f, &job->y1f};
    next_numbers(r, v, 2);
    if (!rest_of_line(r, &job->rest)) return st_no_memory;
    if (r->failed) return st_not_read;
    if ((st = record_steps(job)) != st_ok) return st;
    rec->text = job->rest.p;
    rec->len = job->rest.len;
  }
  rec->x1f = job->x1f;
  rec->y1f = job->y1f;
  rec->x2f = job->x2f;
  rec->y2f = job->y2f;
  rec->xp3f = job->xp3f;
  rec->yp3f = job->yp3f;
  rec->xp4f = job->xp4f;
  rec->yp4f = job->yp4f;
  return st_ok;
}

int64_t record_cells(int32_t m, int32_t n) { return m < 0 || n < 0 ? 0 : (m + 1ll) * (n + 1ll); }

Status write_cells(const BodyRecord* rec, int32_t m, int32_t n, int64_t from, int64_t to,
                   Writer* w, Cell* at) {
  switch (rec->kind) {
    case rk_segment:
      return plain_record(rec, false) ? cell_loop<false, true>(rec, m, n, from, to, w, at)
                                      : cell_loop<false, false>(rec, m, n, from, to, w, at);
    case rk_positioned:
      return plain_record(rec, true) ? cell_loop<true, true>(rec, m, n, from, to, w, at)
                                     : cell_loop<true, false>(rec, m, n, from, to, w, at);
    case rk_attribute:
      break;
  }
  // A token is written once, by the span that holds the first cell.
  if (from == 0) wr_token_line(w, rec->text, rec->len);
  return st_ok;
}

Status write_copies(const BodyRecord* rec, int32_t m, int32_t n, Writer* w, Cell* at) {
  return write_cells(rec, m, n, 0, record_cells(m, n), w, at);
}

bool next_record(CopyJob* job, BodyRecord* rec, Status* st) {
  if (!next_token(&job->fpi, &job->buf1)) {
    *st = job->fpi.failed ? st_not_read : st_ok;
    return false;
  }
  *st = read_record(job, rec);
  return true;
}

Status copy_record(CopyJob* job, const BodyRecord* rec) {
  Cell at = {job->i, job->j, job->xf, job->yf};
  Status st = write_copies(rec, job->noxi, job->noyi, &job->fpo, &at);
  job->i = at.i;
  job->j = at.j;
  job->xf = at.xf;
  job->yf = at.yf;
  return st;
}

void write_remembered(CopyJob* job) {
  // A kind the header did not name gets no line.
  const Token* t[4] = {&job->lgs, &job->lys, &job->lts, &job->lcs};
  const int taken[4] = {job->lgnon, job->lynon, job->ltnon, job->lcnon};
  for (int n = 0; n < 4; n++) {
    if (!taken[n]) continue;
    wr_text(&job->fpo, t[n]->s, t[n]->len);
    wr_text(&job->fpo, "\n", 1);
  }
}
