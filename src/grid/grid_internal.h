// Helpers shared by the files of grid/ and their tests.
#ifndef PLEXAR_GRID_GRID_INTERNAL_H_
#define PLEXAR_GRID_GRID_INTERNAL_H_

#include "run/job.h"

/// A group token in job->buf1's place, wherever it comes: its value
/// characters (characters 3 to 12) go to job->bb and are read as a
/// hexadecimal integer (optional sign and 0x, digits of either case, no
/// digits gives 0) whose low 16 bits become job->lgi; the group's scale
/// becomes the current one, job->lg1f. A group outside the table has no
/// scale: then false, and lg1f stays as it was.
bool select_group(CopyJob* job, const char* token);

#endif  // PLEXAR_GRID_GRID_INTERNAL_H_
