// The cold path of the number writer: a value in the open window of the
// rounding, settled exactly or by std::to_chars (see numfmt.h).
#include "exchange/numfmt.h"

// noinline and cold (GCC and Clang): the open window stays off the common
// path.
__attribute__((noinline, cold)) char* put_e6_open(char* p, double v) {
  return numfmt::put_core<true>(p, v);
}

