// The bookkeeping and the texts that every implementation of the file
// calls shares: the run's first failure, the failures that read alike, and
// the names of the run's two files.

#include "files/shared.h"

#include <cstdio>
#include <cstring>

namespace files_shared {

Failure failure;

namespace {

// The failures on the host's file while they are held (files.h,
// hold_failures): during a hold one thread reads the host's file and
// another writes the result, and each notes into its own slot.
Failure held;
bool holding = false;

struct Named {
  int fd;
  const char* name;
};
Named host = {-1, nullptr};
Named result = {-1, nullptr};

}  // namespace

void forget_failure() { failure.set = false; }

void note(const char* file, const char* op, unsigned long err, const char* why) {
  Failure* f = holding && file != nullptr && file == host.name ? &held : &failure;
  if (f->set) return;
  f->set = true;
  if (file != nullptr) {
    std::snprintf(f->what, sizeof f->what, "%s: %s", file, op);
  } else {
    std::snprintf(f->what, sizeof f->what, "%s", op);
  }
  f->err = err;
  f->why = why;
  f->tail[0] = '\0';
}

void note_result_in(const char* from) {
  std::snprintf(failure.tail, sizeof failure.tail, "; the result is in %s", from);
}

void note_not_regular(const char* name) { note(name, "cannot open", 0, "not a regular file"); }

void note_same_file(const char* name) {
  static char why[96];
  std::snprintf(why, sizeof why, "it is %s itself, under another name", host_name());
  note(name, "cannot create", 0, why);
}

void note_leads_through(const char* name) {
  static char why[96];
  std::snprintf(why, sizeof why, "%s is a link that leads through it", host_name());
  note(name, "cannot create", 0, why);
}

bool keep_apart(const char* name, bool itself, Way (*way)(const char*, const char*)) {
  // jwc_temp.txt may be a link to temp.txt: removing temp.txt would then
  // take the host's drawing with it. What the name itself is counts, not
  // what a link of that name points to: removing a link loses nothing,
  // unless the way from the host's name to its file passes through it.
  if (itself) {
    note_same_file(name);
    return false;
  }
  if (way == nullptr || host_name() == nullptr) return true;
  Way w = way(host_name(), name);
  if (w == wy_through) note_leads_through(name);
  return w == wy_apart;
}

std::size_t cause_line(char* line, std::size_t cap) {
  if (!failure.set) return 0;
  const char* why =
      failure.why != nullptr ? failure.why : std::strerror(static_cast<int>(failure.err));
  int n = std::snprintf(line, cap, "plexar: %s: %s%s\n", failure.what, why, failure.tail);
  if (n <= 0) return 0;
  // Cut, should it ever not fit.
  return static_cast<std::size_t>(n) < cap ? static_cast<std::size_t>(n) : cap - 1;
}

void note_lock_held() {
  // The wait may have been behind several runs in turn, none of which held
  // the lock that long.
  static char why[80];
  std::snprintf(why, sizeof why, "other runs of plexar kept the directory locked for %d s",
                kLockWaitMs / 1000);
  note(".", "cannot lock", 0, why);
}

void note_changed(const char* name, Change what) {
  const char* why = "another program has changed it since plexar opened it";
  if (what == ch_attributes)
    why = "another program has changed its attributes since plexar opened it";
  if (what == ch_replaced)
    why = "another program has put another file in its place since plexar opened it";
  if (what == ch_removed) why = "another program has removed it since plexar opened it";
  note(name, "not replaced", 0, why);
}

bool same_host(const char* name, const HostFile* then, const HostFile* now, bool found) {
  Change what;
  if (!found) {
    what = ch_removed;
  } else if (now->volume != then->volume || now->index != then->index) {
    what = ch_replaced;
  } else if (now->size != then->size || now->written != then->written) {
    what = ch_content;
  } else if (now->changed != then->changed) {
    what = ch_attributes;
  } else {
    return true;
  }
  note_changed(name, what);
  return false;
}

void note_displaced(const char* from, bool removed) {
  note(from, "not renamed", 0,
       removed ? "another program has removed it while plexar wrote it"
               : "another program has replaced it while plexar wrote it");
}

void note_cannot_replace(const char* from, const char* to, unsigned long err) {
  char what[96];
  std::snprintf(what, sizeof what, "cannot replace %s with %s", to, from);
  note(nullptr, what, err);
}

void name_host(int fd, const char* name) {
  host = {fd, name};
  begin_first_pass();
}
void name_result(int fd, const char* name) { result = {fd, name}; }
const char* host_name() { return host.name; }
int host_fd() { return host.fd; }

const char* name_of(int fd) {
  if (fd >= 0 && fd == host.fd) return host.name;
  if (fd >= 0 && fd == result.fd) return result.name;
  return "a file";
}

void forget(int fd) {
  if (fd == host.fd) host.fd = -1;
  if (fd == result.fd) result.fd = -1;
}

}  // namespace files_shared

void hold_failures(bool on) {
  if (on) files_shared::held.set = false;
  files_shared::holding = on;
}

void take_held_failure() {
  if (files_shared::held.set && !files_shared::failure.set)
    files_shared::failure = files_shared::held;
  files_shared::held.set = false;
}
