// The one job record and the substring helper that takes options and tokens
// apart. run_grid_copy sets the record up when it starts and nothing reads
// it after it returns; the grid module reads and writes the fields it
// names, and the body module hands it to the threads of the body. Of run,
// this header alone is seen by the modules below it: it holds data and
// mid, and calls nothing above them.
#ifndef PLEXAR_RUN_JOB_H_
#define PLEXAR_RUN_JOB_H_

#include <cstdint>

#include "exchange/reader.h"
#include "exchange/writer.h"

constexpr int kGroups = 16;

struct CopyJob {
  double hixf, hiyf;        // pitch along and across the direction (/x, /y)
  int16_t noxi, noyi;       // extra copies along and across (/m, /n)
  float hs[kGroups];        // scale of each group 0 ... F, from "hs"
  int16_t lgi;              // group of the last group token read
  float lgf;                // reference scale: the first group of the header
  float lg1f;               // scale of the current group
  Token lgs, lys, lts, lcs; // first "lg", "ly", "lt", "lc" token of the
                            // header, written back at the end of the output
  int lgnon, lynon, ltnon, lcnon;  // 1 once the token above is taken: only
                                   // the first of each kind is kept
  float hp1xf, hp1yf;       // reference point 1
  float hp2xf, hp2yf;       // reference point 2
  float hp3xf, hp3yf;       // hp2 - hp1 while the direction is computed,
                            // then the pitch vector along
  float hp4xf, hp4yf;       // pitch vector across
  float xyf;                // direction angle, radians
  float xp3f, yp3f, xp4f, yp4f;  // pitch vectors scaled for the record
  bool steps_due;           // they are to be scaled again: the group changed
  float xf, yf;             // running offset of the current copy
  float x1f, y1f, x2f, y2f; // coordinates of the record
  // Cell and token counters are wider than 16 bits, so that counts of
  // 32767 end their loops and the token count never wraps.
  int32_t i, j;             // cell along and across
  int64_t k;                // body tokens read before the current one
  Token buf1;               // the current token
  char aa[10];              // its two-letter prefix
  char bb[12];              // value characters of a group token (3 to 12)
  // The buffers and streams last (job_copy_values).
  Line rest;                // rest of a positioned record's line
  Reader fpi;               // jwc_temp.txt
  Writer fpo;               // temp.txt
};

/// Copies characters a ... a+b-1 (1-based) of ss into ds, NUL-terminated;
/// a request that runs past the end is shortened, one that does not fit at
/// all gives the empty text. Comparisons are 16-bit signed, as the option
/// and token layouts were defined. ds holds at least b+1 bytes.
void mid(char* ds, const char* ss, int16_t a, int16_t b);

/// Sets every field to its value at the start of a job.
void job_init(CopyJob* job, double hixf, double hiyf, int16_t noxi,
              int16_t noyi);

/// Gives to the values of from: every field but the rest of line, whose
/// memory is let go (to is a record set up by job_init, or zero), and the
/// streams, which are left as they are. A thread of the body reads
/// records with a record of its own.
void job_copy_values(CopyJob* to, const CopyJob* from);

#endif  // PLEXAR_RUN_JOB_H_
