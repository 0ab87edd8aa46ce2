// What the files of the memory implementation share: the files and their
// names, the open descriptors, and the plan of the calls that are to fail.
#ifndef PLEXAR_FILES_MEMORY_STORE_H_
#define PLEXAR_FILES_MEMORY_STORE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "files/memory/memory.h"

namespace memory_store {

/// A file: its bytes and what the system keeps beside them.
struct Node {
  std::string data;
  bool regular;
  unsigned mode;
  uint64_t index;            // the identity, unique in the store
  int64_t written, changed;  // times, from the store's own clock
  unsigned owner, group;
};
using NodeRef = std::shared_ptr<Node>;

/// A new file, not yet under any name, its times now.
NodeRef make_node(bool regular, unsigned mode);
/// The file under name, or null.
NodeRef find(const char* name);
/// Gives name to n, in place of whatever had it.
void bind(const char* name, const NodeRef& n);
/// Removes name; false when it did not exist.
bool unbind(const char* name);
/// The store's clock, one step further: every change of a file takes a
/// time of its own.
int64_t tick();

/// An open descriptor: its file and its offset.
struct Open {
  NodeRef node;
  std::size_t pos;
  bool writable;
};
/// A new descriptor on n; -1 when too many are open.
int open_fd(const NodeRef& n, bool writable);
/// The open descriptor fd, or null.
Open* entry(int fd);
/// False when fd was not open.
bool close_fd(int fd);

/// Counts a call of kind c and runs its hook; the error it is to fail
/// with, or 0 when it is to work.
int begin_call(memory_files::Call c);
std::size_t read_limit();
std::size_t write_limit();
bool lock_held();
void add_cause_line(const char* line);

}  // namespace memory_store

#endif  // PLEXAR_FILES_MEMORY_STORE_H_
