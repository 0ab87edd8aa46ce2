// Ranges read ahead, resolved in order, and the reading in order.

#include "body/ranges.h"

#include <cstring>

#include "body/threads.h"
#include "exchange/fpfaults.h"
#include "exchange/reader.h"
#include "exchange/records.h"

Carry carry_of(const CopyJob* job) {
  Carry c;
  c.lgi = job->lgi;
  c.lgi_known = true;
  c.lg1f = job->lg1f;
  c.steps_due = job->steps_due;
  c.steps_due_known = true;
  c.xp3f = job->xp3f;
  c.yp3f = job->yp3f;
  c.xp4f = job->xp4f;
  c.yp4f = job->yp4f;
  c.x1f = job->x1f;
  c.y1f = job->y1f;
  c.x2f = job->x2f;
  c.y2f = job->y2f;
  return c;
}

void set_carry(CopyJob* job, const Carry& c) {
  job->lgi = c.lgi;
  job->lg1f = c.lg1f;
  job->steps_due = c.steps_due;
  job->xp3f = c.xp3f;
  job->yp3f = c.yp3f;
  job->xp4f = c.xp4f;
  job->yp4f = c.yp4f;
  job->x1f = c.x1f;
  job->y1f = c.y1f;
  job->x2f = c.x2f;
  job->y2f = c.y2f;
}

namespace {

// What a range read ahead starts with: nothing known. The steps are not
// due: the first record that needs them takes over the ones of the scale
// the range starts with, whatever the records before it did.
Carry unknown_carry() {
  const float u = unknown_value();
  Carry c;
  c.lgi = 0;
  c.lgi_known = false;
  c.lg1f = u;
  c.steps_due = false;
  c.steps_due_known = false;
  c.xp3f = c.yp3f = c.xp4f = c.yp4f = u;
  c.x1f = c.y1f = c.x2f = c.y2f = u;
  return c;
}

// c after e: what c does not know, e gives.
inline float known(float c, float e) { return is_unknown(c) ? e : c; }

// The steps and coordinates of a carry or a record that it does not know,
// from e.
template <typename T>
void fill_in(T* c, const Carry& e) {
  c->xp3f = known(c->xp3f, e.xp3f);
  c->yp3f = known(c->yp3f, e.yp3f);
  c->xp4f = known(c->xp4f, e.xp4f);
  c->yp4f = known(c->yp4f, e.yp4f);
  c->x1f = known(c->x1f, e.x1f);
  c->y1f = known(c->y1f, e.y1f);
  c->x2f = known(c->x2f, e.x2f);
  c->y2f = known(c->y2f, e.y2f);
}

Carry carried_on(const Carry& e, const Carry& c) {
  Carry o = c;
  if (!c.lgi_known) o.lgi = e.lgi;
  o.lgi_known = true;
  o.lg1f = known(c.lg1f, e.lg1f);
  if (!c.steps_due_known) o.steps_due = e.steps_due;
  o.steps_due_known = true;
  fill_in(&o, e);
  return o;
}

// The source of a range read ahead: its bytes are all in the buffer, and
// no more come. At its end, what lies behind it decides: the end of the
// data is the end, as for a file; otherwise a record still being read, or
// a token of a range cut inside a line, needs bytes that are not there, and
// so does a token that a failed read close behind the range would end.
struct Ahead {
  Range* g;
  bool in_record;  // a record's token has been read, its rest not yet
  bool asked;      // whether the data ends behind the range is known:
  bool more;       // it does not
  bool short_of;   // something needed more than the range holds
};

bool ahead_more(Reader* r, void* arg) {
  Ahead* a = static_cast<Ahead*>(arg);
  if (!a->asked) {
    lock_body();
    a->more = !range_is_last(a->g);
    unlock_body();
    a->asked = true;
  }
  if (!a->more) {
    r->end = true;
    r->failed = a->g->end_failed;
    return false;
  }
  if (a->in_record || a->g->in_line) {
    a->short_of = true;
    return false;
  }
  // A token near the end: next_token has the single-threaded reader read
  // on until kTokenMax + 1 bytes stand behind its start, and a failed read
  // that ends the data there is noticed at this token. The reading in
  // order does the same from here.
  const std::size_t left = a->g->len - r->pos;
  if (left <= kTokenMax) {
    lock_body();
    a->short_of = failure_within(a->g, kTokenMax - left);
    unlock_body();
  }
  return false;
}

}  // namespace

// A segment copy line is about 54 bytes, a positioned one about 30 and its
// rest.
std::size_t record_output(const BodyRecord* rec, int64_t copies) {
  if (rec->kind == rk_attribute) return rec->len + 2;
  const std::size_t line = rec->kind == rk_segment ? 54 : 30 + rec->len;
  return copies > 0 ? static_cast<std::size_t>(copies) * line : 0;
}

void read_ahead(Range* g, CopyJob* wj) {
  Reader* r = &wj->fpi;
  Ahead a = {g, false, false, true, false};
  rd_init_source(r, g->bytes, g->len, ahead_more, &a);
  set_carry(wj, unknown_carry());
  bool lgi_known = false, steps_due_known = false;
  const int64_t copies = record_cells(wj->noxi, wj->noyi) - 1;
  std::size_t run = 0;  // output of the run of records being gathered
  bool alone = false;   // the last record is a run of its own
  g->n = 0;
  g->first_token = -1;
  g->first_unknown_steps = -1;
  g->cuts = 0;
  g->end = re_clean;
  g->stop = st_ok;
  fp_clear();
  for (;;) {
    Carry before = carry_of(wj);
    before.lgi_known = lgi_known;
    before.steps_due_known = steps_due_known;
    const std::size_t mark = r->pos;
    a.in_record = false;
    const bool got = next_token(r, &wj->buf1);
    if (!a.short_of && got && g->n == kRangeRecords) a.short_of = true;
    if (a.short_of) {
      g->end = re_resume;
      g->resume_at = mark;
      g->at_resume = before;
      break;
    }
    if (!got) {
      if (r->end) {
        g->end = re_end;
        g->stop = r->failed ? st_not_read : st_ok;
      }
      break;
    }
    if (g->first_token < 0)
      g->first_token = g->start + static_cast<int64_t>(r->pos - wj->buf1.len);
    BodyRecord* rec = &g->rec[g->n];
    a.in_record = true;
    Status st = read_record(wj, rec);
    a.in_record = false;
    // Its texts where they lie in the range. A rest of line whose line
    // end the reader supplied at the end of the data is not there whole.
    if (!a.short_of && st == st_ok && rec->kind == rk_positioned) {
      if (rec->len > r->pos || r->buf[r->pos - 1] != '\n')
        a.short_of = true;
      else
        rec->text = reinterpret_cast<const char*>(r->buf + r->pos - rec->len);
    }
    if (a.short_of) {
      g->end = re_resume;
      g->resume_at = mark;
      g->at_resume = before;
      break;
    }
    if (st != st_ok) {
      g->n++;
      g->end = re_stop;
      g->stop = st;
      break;
    }
    if (rec->kind == rk_attribute) {
      rec->text = reinterpret_cast<const char*>(r->buf + r->pos - rec->len);
      if (rec->aa[0] == 'l' && rec->aa[1] == 'g') lgi_known = steps_due_known = true;
    } else {
      steps_due_known = true;
      if (is_unknown(rec->xp3f) && g->first_unknown_steps < 0) g->first_unknown_steps = g->n;
    }
    // The runs of records that tasks take: about kTaskOutput of copies
    // each, and a record with more in a run of its own.
    const std::size_t out = record_output(rec, copies);
    const bool big = out > kTaskOutput;
    if (g->n == 0 || big || alone || run + out > kTaskOutput) {
      g->cut[g->cuts++] = static_cast<uint16_t>(g->n);
      run = 0;
    }
    run += out;
    alone = big;
    g->n++;
  }
  g->out = carry_of(wj);
  g->out.lgi_known = lgi_known;
  g->out.steps_due_known = steps_due_known;
  g->cut[g->cuts] = static_cast<uint16_t>(g->n);
}

Carry resolve_range(Range* g, const Carry& in, int64_t k, CopyJob* scratch) {
  // The steps of the scale the range starts with, for its records that take
  // them over: scaled here when they are due.
  Carry e = in;
  Status steps = st_ok;
  if (in.steps_due) {
    scratch->lg1f = in.lg1f;
    fp_clear();
    steps = scaled_steps(scratch);
    fp_clear();
    e.xp3f = scratch->xp3f;
    e.yp3f = scratch->yp3f;
    e.xp4f = scratch->xp4f;
    e.yp4f = scratch->yp4f;
  }
  g->in = e;
  g->first_k = k;
  g->limit = g->n;
  g->stop_at_limit = st_ok;
  g->stop_counted = false;
  g->resume_after = false;
  g->ends_body = false;
  switch (g->end) {
    case re_clean:
      break;
    case re_resume:
      g->resume_after = true;
      break;
    case re_stop:
      g->limit = g->n - 1;
      g->stop_at_limit = g->stop;
      g->stop_counted = true;
      g->ends_body = true;
      break;
    case re_end:
      g->stop_at_limit = g->stop;
      g->ends_body = true;
      break;
  }
  // Those steps faulted: the first record that needs them ends the body.
  if (steps != st_ok && g->first_unknown_steps >= 0 && g->first_unknown_steps < g->limit) {
    g->limit = g->first_unknown_steps;
    g->stop_at_limit = steps;
    g->stop_counted = true;
    g->resume_after = false;
    g->ends_body = true;
  }
  if (g->resume_after) g->resume_carry = carried_on(e, g->at_resume);
  return carried_on(e, g->out);
}

BodyRecord known_record(const Range* g, int r) {
  BodyRecord rec = g->rec[r];
  fill_in(&rec, g->in);
  return rec;
}

namespace {

// The source of the reading in order: the ranges' bytes, one range after
// the other, behind the unread ones. A range's bytes are taken all at once,
// and the ranges that the reading has passed, whose bytes are all read,
// are let go.
bool in_order_more(Reader* r, void* arg) {
  InOrder* s = static_cast<InOrder*>(arg);
  const std::size_t keep = r->len - r->pos;
  std::memmove(r->buf, r->buf + r->pos, keep);
  s->base += static_cast<int64_t>(r->pos);
  r->pos = 0;
  r->len = keep;
  r->buf[keep] = '\0';
  while (s->off == s->g->len) {
    lock_body();
    Range* q = range_after_in_order(s);
    in_order_pass(s, s->base);
    unlock_body();
    if (q == nullptr) {
      r->end = true;
      r->failed = s->g->end_failed;
      return false;
    }
    s->g = q;
    s->off = 0;
  }
  const std::size_t n = s->g->len - s->off;
  std::memcpy(r->buf + keep, s->g->bytes + s->off, n);
  s->off += n;
  r->len = keep + n;
  r->buf[r->len] = '\0';
  return true;
}

}  // namespace

void start_in_order(Reader* r, InOrder* s, Range* g, std::size_t off) {
  s->resumed = s->g = g;
  s->off = off;
  s->base = g->start + static_cast<int64_t>(off);
  s->ntaken = 0;
  rd_init_source(r, r->own, 0, in_order_more, s);
}
