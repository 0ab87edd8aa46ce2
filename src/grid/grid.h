// Grid replication: the header scan and copy, the two step vectors of the
// array, each body record read and written as its shifted copies, and the
// closing tokens: everything the job writes into temp.txt. The loop over the body's records, on one thread or several,
// is the body module's (body/body.h). Reals are stored in single
// precision, pitches in double; every expression is evaluated in long
// double and rounded only where it is stored. Floating-point faults are
// read from the flags as exchange/fpfaults.h says and returned as a status;
// nothing here ends the program.
#ifndef PLEXAR_GRID_GRID_H_
#define PLEXAR_GRID_GRID_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "exchange/records.h"
#include "exchange/status.h"
#include "exchange/writer.h"
#include "run/job.h"

/// Reads the header of job->fpi as tokens up to the first token "#" and
/// fills the scales, the remembered tokens and the reference points.
Status header_scan(CopyJob* job);

/// The second pass's header: writes "#", then every line of job->fpi up to
/// the first line that is exactly "#" (not written), then "#" and a line
/// end. st_no_separator when the input ends first.
Status header_copy(CopyJob* job);

/// The direction of the array and the pitch vectors along and across it.
Status pitch_vectors(CopyJob* job);

/// The pitch vectors scaled by the current group's scale over the
/// reference scale, for one record.
Status scaled_steps(CopyJob* job);

/// A body record as its copies need it: its kind, its coordinates and the
/// steps scaled for it, and the text it copies, which stays where it is
/// while the copies are written: a positioned record's prefix and rest of
/// line (up to and including its line feed), or an attribute token.
struct BodyRecord {
  RecordKind kind;
  char aa[2];                    // positioned: the prefix
  float x1f, y1f, x2f, y2f;      // the coordinates (positioned: x1f, y1f)
  float xp3f, yp3f, xp4f, yp4f;  // the steps
  const char* text;              // positioned: the rest; attribute: the token
  std::size_t len;
};

/// A cell of the array and its offset: where the copies of a record ended.
struct Cell {
  int32_t i, j;
  float xf, yf;
};

/// Reads the next body record of job->fpi into rec: its first token into
/// job->buf1, then its numbers and rest of line, the group a group token
/// selects, and the record's scaled steps when they are due. False when no
/// token is left: *st is then st_ok, or st_not_read after a failed read.
/// True when a token was read, which counts as a body token: *st is st_ok,
/// or the fault, failed read or lack of memory for the rest of line that
/// ended the record. The record's text lies in job->buf1 or job->rest
/// until the next call.
bool next_record(CopyJob* job, BodyRecord* rec, Status* st);

/// Reads the rest of the record whose first token is in job->buf1, as
/// next_record does after the token.
Status read_record(CopyJob* job, BodyRecord* rec);

/// A value that a reader ahead of the records before it does not know yet
/// (body/ranges.h): a NaN of a pattern that no computation and no number
/// read makes. It is carried like any other value, and the steps of an
/// unknown scale are unknown too.
constexpr uint32_t kUnknownBits = 0x7FD5A5A5u;
inline float unknown_value() {
  float v;
  std::memcpy(&v, &kUnknownBits, sizeof v);
  return v;
}
inline bool is_unknown(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b == kUnknownBits;
}

/// The cells of a record's array, (m+1)(n+1) with the one at the origin
/// that gets no copy, or 0 when a count is negative (a record then has
/// only the one span that write_copies writes).
int64_t record_cells(int32_t m, int32_t n);

/// Writes the copies of rec in the cells from ... to - 1 of the order of
/// the copies, (0,0), (0,1) ... (m,n) (record_cells of them), to w, as
/// write_copies writes all of them; an attribute token is written by the
/// span that starts at 0. The spans of one record, written one after the
/// other, make its copies.
Status write_cells(const BodyRecord* rec, int32_t m, int32_t n, int64_t from, int64_t to,
                   Writer* w, Cell* at);

/// Writes the copies of rec (m along and n across, as the job's counts) to
/// w, or an attribute token on its line. A fault ends them before the line
/// it would spoil, a failed write right after the line it was noticed in;
/// the cell they ended in goes to *at, whose offset is kept when no copy is
/// made.
Status write_copies(const BodyRecord* rec, int32_t m, int32_t n, Writer* w, Cell* at);

/// Writes the copies of rec to job->fpo with the job's counts, as
/// write_copies does, from the job's cell (i, j, xf, yf), which then holds
/// the cell they ended in.
Status copy_record(CopyJob* job, const BodyRecord* rec);

/// The end of the output: the first "lg", "ly", "lt" and "lc" tokens of the
/// header, each on a line of its own, in this order.
void write_remembered(CopyJob* job);

/// Arctangent, sine and cosine in double precision: one routine each, so
/// that every build of the program computes the same step vectors.
double grid_atan(double x);
double grid_sin(double x);
double grid_cos(double x);

#endif  // PLEXAR_GRID_GRID_H_
