// The job record's start values and the substring helper.

#include "run/job.h"

#include <cstddef>
#include <cstring>

// Cuts pieces out of texts by 1-based position, and sets up and copies the job record. A record
// goes through job_init first; job_copy_values can then carry its values into another record,
// which keeps its own streams.
void mid(char* ds, const char* ss, int16_t a, int16_t b) {
  int16_t n = static_cast<int16_t>(std::strlen(ss));
  // For "/x12.5" with a = 3 and b = 10, 12 passes n = 6, so b becomes 4 and "12.5" is copied.
  if (a + b - 1 > n) b = static_cast<int16_t>(n - a + 1);
  if (a < 1 || a > n || b < 1 || b > n) {
    ds[0] = '\0';
    return;
  }
  std::memcpy(ds, ss + (a - 1), static_cast<std::size_t>(b));
  ds[b] = '\0';
}

void job_init(CopyJob* job, double hixf, double hiyf, int16_t noxi,
              int16_t noyi) {
  job->hixf = hixf;
  job->hiyf = hiyf;
  job->noxi = noxi;
  job->noyi = noyi;
  // The scales of groups not yet listed are 0.0.
  for (float& s : job->hs) s = 0.0f;
  job->lgi = 0;
  job->lgf = job->lg1f = 0.0f;
  job->lgs.len = job->lys.len = job->lts.len = job->lcs.len = 0;
  job->lgs.s[0] = job->lys.s[0] = job->lts.s[0] = job->lcs.s[0] = '\0';
  job->lgnon = job->lynon = job->ltnon = job->lcnon = 0;
  job->hp1xf = job->hp1yf = 0.0f;
  // With point 1 at the origin, this gives direction 0 when the header names no points.
  job->hp2xf = 10.0f;
  job->hp2yf = 0.0f;
  job->hp3xf = job->hp3yf = job->hp4xf = job->hp4yf = 0.0f;
  job->xyf = 0.0f;
  job->xp3f = job->yp3f = job->xp4f = job->yp4f = 0.0f;
  job->steps_due = true;
  job->xf = job->yf = 0.0f;
  job->x1f = job->y1f = job->x2f = job->y2f = 0.0f;
  job->i = job->j = 0;
  job->k = 0;
  job->buf1.len = 0;
  job->buf1.s[0] = '\0';
  job->aa[0] = job->bb[0] = '\0';
  line_init(&job->rest);
  rd_init(&job->fpi, -1);
  wr_init(&job->fpo, -1);
}

void job_copy_values(CopyJob* to, const CopyJob* from) {
  static_assert(offsetof(CopyJob, rest) < offsetof(CopyJob, fpi) &&
                    offsetof(CopyJob, fpi) < offsetof(CopyJob, fpo) &&
                    offsetof(CopyJob, fpo) + sizeof(Writer) == sizeof(CopyJob),
                "the values come first, the rest of line and the streams last");
  // Only the line's memory is released; the copy below stops short of rest, so the two records
  // never share a line buffer.
  line_free(&to->rest);
  std::memcpy(static_cast<void*>(to), from, offsetof(CopyJob, rest));
}
