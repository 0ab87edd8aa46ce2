// A plain model of the copy job, for the run target to hold temp.txt to:
// the header scan, the step vectors, the header copy, the body rewrite
// record by record and cell by cell, and the remembered tokens, written
// from the rules of the exchange format and of the array alone. It shares
// no code with src/grid/ or the exchange reader and writer: it reads the
// whole file as one string, scans its numbers itself and converts them with
// the C library (strtof, strtod), formats them with snprintf("%.6e"), and
// tells a floating-point fault by the values an operation takes and gives
// instead of the processor's flags. What it takes from the program is said
// where it is used: the sine, cosine and arctangent of src/grid/trig.cc,
// and the choices docs/format.md makes where the format leaves a point
// open. Slow, and meant to be.
#ifndef PLEXAR_FUZZ_COPY_MODEL_H_
#define PLEXAR_FUZZ_COPY_MODEL_H_

#include <cstdint>
#include <string>

/// How the job ends.
enum ModelEnd {
  me_ok,            // temp.txt holds the complete result
  me_no_separator,  // the input has no line that is exactly "#"
  me_domain,        // the floating-point faults, by the operation that
  me_divide_by_0,   // faulted first
  me_overflow,
};

struct ModelRun {
  ModelEnd end;
  /// A fault came in the body, after temp.txt was made (not in the header
  /// scan or the step vectors, before it).
  bool in_body;
  /// temp.txt: the whole result, or what precedes the line a fault stops;
  /// with CR LF line ends.
  std::string out;
};

/// The job on the host's file host with the four values of the command
/// line.
ModelRun model_copy_job(const std::string& host, double hixf, double hiyf, int16_t noxi,
                        int16_t noyi);

#endif  // PLEXAR_FUZZ_COPY_MODEL_H_
