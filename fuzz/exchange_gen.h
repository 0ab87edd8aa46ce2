// Inputs shaped like exchange files, made from a fuzz input's bytes: a
// header with "hs" and its sixteen scales, group and attribute tokens,
// "hp1" and "hp2", the separator, then line segments, the nine positioned
// records with their rests of line and attribute tokens, with Shift-JIS
// bytes, CR LF or LF, Ctrl-Z, numbers at the edges of single precision and
// the INF and NAN words among them. Every byte string makes some file, so
// that libFuzzer's byte mutations move through files of that shape and a
// replay makes the same file again.
#ifndef PLEXAR_FUZZ_EXCHANGE_GEN_H_
#define PLEXAR_FUZZ_EXCHANGE_GEN_H_

#include <string>

#include "bytes.h"

namespace gen {

/// A number as a file may hold it, or a near miss of one.
std::string number(Bytes* b);
/// A whole exchange file.
std::string exchange(Bytes* b);
/// One command-line argument: mostly /x, /y, /m or /n with a value of
/// either kind, and the quirks of the option rules; counts stay small.
std::string option(Bytes* b);
/// Long runs as a mutation: repeats one byte of s, at a place the bytes
/// choose, some hundreds to twelve thousand times (a long token,
/// line, run of digits or of white space); most choices leave s as it is.
void stretch(std::string* s, Bytes* b);

}  // namespace gen

#endif  // PLEXAR_FUZZ_EXCHANGE_GEN_H_
