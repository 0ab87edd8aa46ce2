// Grid replication: the header scan and copy, the two step vectors of the
// array, the rewrite of the body into shifted copies and the closing
// tokens: everything the job writes into temp.txt. Reals are stored in
// single precision, pitches in double; every expression is evaluated in
// long double and rounded only where it is stored. Floating-point faults
// are read from the flags as exchange/fpfaults.h says and returned as a
// status; nothing here ends the program.
#ifndef PLEXAR_GRID_GRID_H_
#define PLEXAR_GRID_GRID_H_

#include "exchange/status.h"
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

/// Handles the body token in job->buf1: writes it, or the copies of the
/// record it begins, to job->fpo.
Status rewrite_token(CopyJob* job);

/// The end of the output: the first "lg", "ly", "lt" and "lc" tokens of the
/// header, each on a line of its own, in this order.
void write_remembered(CopyJob* job);

/// Arctangent, sine and cosine in double precision: one routine each, so
/// that every build of the program computes the same step vectors.
double grid_atan(double x);
double grid_sin(double x);
double grid_cos(double x);

#endif  // PLEXAR_GRID_GRID_H_
