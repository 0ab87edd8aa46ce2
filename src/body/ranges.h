// A range of the body read ahead of the ones before it, its resolution
// once the one before it is known, and the reading in order that takes
// over where a range's records run past its end (work.h). Every record is
// read by grid's read_record, as the single-threaded rewrite reads it; what
// differs is only where the bytes come from and what is known when.
#ifndef PLEXAR_BODY_RANGES_H_
#define PLEXAR_BODY_RANGES_H_

#include <cstdint>

#include "body/work.h"
#include "grid/grid.h"
#include "run/job.h"

/// What job carries into its next record, all of it known.
Carry carry_of(const CopyJob* job);
/// Puts c into job.
void set_carry(CopyJob* job, const Carry& c);

/// Reads the records of range g, from its first token on, with wj (the
/// worker's record, which holds the job's values), not knowing what the
/// records before it carry: until the range's own records set them, the
/// scale, the steps and the coordinates are unknown, and so are they in
/// the records that take them over. The texts of its records stay in the
/// range's bytes. The reading ends at the end of the range, at a record or
/// token that needs more than the range holds (the reading in order goes
/// on from it), at the end of the data, or at a record that ends the body.
/// Called without the lock, which it takes to learn whether the data ends
/// behind the range.
void read_ahead(Range* g, CopyJob* wj);

/// Resolves g, which starts with in (all known) and the counter k: the
/// records it writes and how the body goes on behind them. scratch holds
/// the job's values; the steps of in's scale are scaled in it when they
/// are due, and a fault there ends the body at the first record that uses
/// them. Returns what the range carries on to the next one (when it ends
/// cleanly).
Carry resolve_range(Range* g, const Carry& in, int64_t k, CopyJob* scratch);

/// Record r of the resolved range g with every unknown value filled in.
BodyRecord known_record(const Range* g, int r);

/// The reading in order: a reader whose bytes come from the ranges one
/// after the other, from a point of one of them on, and the ranges it has
/// taken bytes of and not yet passed, which it may come to the first token
/// of (work.h).
struct InOrder {
  Range* resumed;    // the range it started in, which tasks hold
  Range* g;          // the range the next bytes come from
  std::size_t off;   // the next byte of it
  int64_t base;      // the offset in the body of the reader's first byte
  Range* taken[kRangeSlots];  // in order
  int ntaken;
};
/// Sets r up to read in order from byte off of range g on.
void start_in_order(Reader* r, InOrder* s, Range* g, std::size_t off);

#endif  // PLEXAR_BODY_RANGES_H_
