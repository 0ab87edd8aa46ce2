// The lock on the exchange in memory: taken at once, unless the test says
// another run holds it or the call is to fail.

#include "files/files.h"
#include "files/memory/memory.h"
#include "files/memory/store.h"
#include "files/shared.h"

namespace {

// Held by this process: a second run that begins before the first has
// let go waits as for another run's.
bool locked = false;

}  // namespace

bool lock_exchange() {
  files_shared::forget_failure();
  int err = memory_store::begin_call(memory_files::mc_lock);
  if (err != 0) {
    files_shared::note(".", "cannot lock", static_cast<unsigned long>(err));
    return false;
  }
  if (locked || memory_store::lock_held()) {
    files_shared::note_lock_held();
    return false;
  }
  locked = true;
  return true;
}

void unlock_exchange() { locked = false; }

bool memory_files::lock_taken() { return locked; }
