// The bookkeeping that both platform files of the file calls share.

#include "files/files_shared.h"

#include <cstdio>

namespace files_shared {

// Holds the run's first failure and the names of its two files. Callers register a name under its
// descriptor, look it up with name_of when a call fails, and drop the descriptor at the close.
Failure failure;

namespace {

struct Named {
  int fd;
  const char* name;
};
Named host = {-1, nullptr};
Named result = {-1, nullptr};

}  // namespace

void note(const char* file, const char* op, unsigned long err, const char* why) {
  if (failure.set) return;
  failure.set = true;
  if (file != nullptr) {
    std::snprintf(failure.what, sizeof failure.what, "%s: %s", file, op);
  } else {
    std::snprintf(failure.what, sizeof failure.what, "%s", op);
  }
  failure.err = err;
  // Only the pointer is kept, so the text must outlive the failure.
  failure.why = why;
  // Clears the tail, so note_result_in has to come after this call.
  failure.tail[0] = '\0';
}

void note_result_in(const char* from) {
  std::snprintf(failure.tail, sizeof failure.tail, "; the result is in %s", from);
}

void name_host(int fd, const char* name) { host = {fd, name}; }
void name_result(int fd, const char* name) { result = {fd, name}; }
const char* host_name() { return host.name; }

const char* name_of(int fd) {
  // A forgotten entry holds -1, which a failed descriptor of -1 would otherwise match.
  if (fd >= 0 && fd == host.fd) return host.name;
  if (fd >= 0 && fd == result.fd) return result.name;
  return "a file";
}

void forget(int fd) {
  // The name itself stays, so host_name still answers after the close.
  if (fd == host.fd) host.fd = -1;
  if (fd == result.fd) result.fd = -1;
}

}  // namespace files_shared
