// The header in both passes: scanned by the first, copied by the second.

#include <cstring>

#include "exchange/fpfaults.h"
#include "exchange/reader.h"
#include "grid/grid.h"
#include "grid/grid_internal.h"

namespace {

void remember(Token* dst, int* taken, const Token* src) {
  if (*taken) return;
  *dst = *src;  // whole, up to the token limit
  *taken = 1;
}

}  // namespace

bool select_group(CopyJob* job, const char* token) {
  mid(job->bb, token, 3, 10);
  const char* p = job->bb;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  uint32_t n = 0;  // wraps; only the low 16 bits are kept
  for (;; p++) {
    uint32_t d;
    if (*p >= '0' && *p <= '9') d = static_cast<uint32_t>(*p - '0');
    else if (*p >= 'a' && *p <= 'f') d = static_cast<uint32_t>(*p - 'a' + 10);
    else if (*p >= 'A' && *p <= 'F') d = static_cast<uint32_t>(*p - 'A' + 10);
    else break;
    n = n * 16 + d;
  }
  if (neg) n = 0u - n;
  job->lgi = static_cast<int16_t>(static_cast<uint16_t>(n & 0xFFFFu));
  if (job->lgi < 0 || job->lgi >= kGroups) return false;
  job->lg1f = job->hs[job->lgi];
  return true;
}

Status header_scan(CopyJob* job) {
  Reader* r = &job->fpi;
  Token* t = &job->buf1;
  while (next_token(r, t)) {
    if (std::strcmp(t->s, "#") == 0) break;
    if (std::strcmp(t->s, "hs") == 0) {
      // One read per entry: a failed read leaves its entry as it was.
      for (float& s : job->hs) next_number(r, &s);
    }
    mid(job->aa, t->s, 1, 2);
    if (std::strcmp(job->aa, "lg") == 0) {
      // The first group names the reference scale.
      if (select_group(job, t->s) && !job->lgnon) job->lgf = job->lg1f;
      remember(&job->lgs, &job->lgnon, t);
    }
    if (std::strcmp(job->aa, "ly") == 0) remember(&job->lys, &job->lynon, t);
    if (std::strcmp(job->aa, "lt") == 0) remember(&job->lts, &job->ltnon, t);
    if (std::strcmp(job->aa, "lc") == 0) remember(&job->lcs, &job->lcnon, t);
    if (std::strcmp(t->s, "hp1") == 0) {
      float* v[2] = {&job->hp1xf, &job->hp1yf};
      next_numbers(r, v, 2);
    }
    if (std::strcmp(t->s, "hp2") == 0) {
      float* v[2] = {&job->hp2xf, &job->hp2yf};
      next_numbers(r, v, 2);
      // The only guard against two points with the same x: take the
      // direction from a point 10.0 to the right.
      if (job->hp1xf == job->hp2xf) {
        fp_clear();
        job->hp2xf = static_cast<float>(static_cast<long double>(job->hp2xf) + 10.0L);
        Status st = fp_status();
        if (st != st_ok) return st;
      }
    }
  }
  return job->fpi.failed ? st_not_read : st_ok;
}

Status header_copy(CopyJob* job) {
  Reader* r = &job->fpi;
  // The first header line follows the "#" on the same output line.
  wr_text(&job->fpo, "#", 1);
  for (;;) {
    if (rd_peek(r) < 0) return r->failed ? st_not_read : st_no_separator;
    if (at_separator(r)) break;
    copy_line(r, &job->fpo);
  }
  wr_text(&job->fpo, "#\n", 2);
  return st_ok;
}
