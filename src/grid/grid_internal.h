// Helpers shared by the files of grid/ and their tests.
#ifndef PLEXAR_GRID_GRID_INTERNAL_H_
#define PLEXAR_GRID_GRID_INTERNAL_H_

#include <cfenv>

/// The flags that are faults; underflow and inexact never are.
constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

/// The group number of a group token: characters 3 to 12 as a hexadecimal
/// integer (optional sign and 0x, digits of either case, no digits gives 0),
/// cut to its low 16 bits.
int group_number(const char* token);

#endif  // PLEXAR_GRID_GRID_INTERNAL_H_
