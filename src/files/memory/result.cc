// The result file in memory, from its creation beside the host's file to
// its rename over it, or its removal; with the host's permission bits,
// owner and group.

#include <cerrno>

#include "files/files.h"
#include "files/memory/store.h"
#include "files/shared.h"

namespace {

// The result file while it is this run's to remove: made and not yet put
// in place or kept.
bool made = false;
uint64_t made_index = 0;
const char* made_name = nullptr;

bool still_made(const char* name) {
  memory_store::NodeRef n = memory_store::find(name);
  return n && n->index == made_index;
}

}  // namespace

bool check_apart(const char* name, const HostFile* h) {
  // The files in memory have no links.
  memory_store::NodeRef n = memory_store::find(name);
  return files_shared::keep_apart(name, n && n->index == h->index, nullptr);
}

bool create_result(const char* name, const HostFile* h, int* fd) {
  if (!check_apart(name, h)) return false;
  int f = -1;
  if (!create_output(name, h->mode & 0777u, &f)) return false;
  memory_store::Open* o = memory_store::entry(f);
  made_index = o->node->index;
  made_name = name;
  made = true;
  o->node->owner = h->owner;
  o->node->group = h->group;
  files_shared::name_result(f, name);
  *fd = f;
  return true;
}

Replaced replace_file(const char* from, const char* to) {
  if (made && !still_made(from)) {
    files_shared::note_displaced(from, !memory_store::find(from));
    made = false;
    return rp_displaced;
  }
  int err = memory_store::begin_call(memory_files::mc_rename);
  memory_store::NodeRef n = memory_store::find(from);
  if (err == 0 && !n) err = ENOENT;
  if (err != 0) {
    files_shared::note_cannot_replace(from, to, static_cast<unsigned long>(err));
    // Only where it is still there.
    if (n) files_shared::note_result_in(from);
    return rp_not_replaced;
  }
  memory_store::bind(to, n);
  memory_store::unbind(from);
  made = false;
  err = memory_store::begin_call(memory_files::mc_sync_dir);
  if (err != 0) {
    files_shared::note(".", "cannot sync", static_cast<unsigned long>(err));
    return rp_not_synced;
  }
  return rp_done;
}

void remove_result() {
  if (made && still_made(made_name)) memory_store::unbind(made_name);
  made = false;
}

void keep_result() { made = false; }

void abandon_result() { remove_result(); }
