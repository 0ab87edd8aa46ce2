// The exchange files in memory: opened, created, read, written, synced and
// closed, and the host's file checked for changes; each call as its POSIX
// counterpart behaves, failing where the test has planned it.

#include <cerrno>
#include <cstring>

#include "files/files.h"
#include "files/memory/store.h"
#include "files/shared.h"

using files_shared::forget;
using files_shared::name_of;
using files_shared::note;
using memory_store::NodeRef;

namespace {

bool open_regular(const char* name, int* fd, NodeRef* node) {
  int err = memory_store::begin_call(memory_files::mc_open);
  NodeRef n = memory_store::find(name);
  if (err == 0 && !n) err = ENOENT;
  int f = err == 0 ? memory_store::open_fd(n, false) : -1;
  if (err == 0 && f < 0) err = EMFILE;
  if (err != 0) {
    note(name, "cannot open", static_cast<unsigned long>(err));
    return false;
  }
  if (!n->regular) {
    files_shared::note_not_regular(name);
    memory_store::close_fd(f);
    return false;
  }
  *fd = f;
  *node = n;
  return true;
}

}  // namespace

bool open_input(const char* name, int* fd, unsigned* mode) {
  NodeRef n;
  if (!open_regular(name, fd, &n)) return false;
  *mode = n->mode & 07777;
  return true;
}

bool create_output(const char* name, unsigned mode, int* fd) {
  // A stale file goes first, as on POSIX systems.
  int err = memory_store::begin_call(memory_files::mc_remove);
  NodeRef stale = memory_store::find(name);
  if (err == 0 && stale && !stale->regular) err = EISDIR;  // as unlink refuses a directory
  if (err != 0 && err != ENOENT) {
    note(name, "cannot remove", static_cast<unsigned long>(err));
    return false;
  }
  memory_store::unbind(name);
  err = memory_store::begin_call(memory_files::mc_create);
  NodeRef n;
  int f = -1;
  if (err == 0) {
    n = memory_store::make_node(true, mode & 0777);
    f = memory_store::open_fd(n, true);
    if (f < 0) err = EMFILE;
  }
  if (err != 0) {
    note(name, "cannot create", static_cast<unsigned long>(err));
    return false;
  }
  memory_store::bind(name, n);
  err = memory_store::begin_call(memory_files::mc_chmod);
  if (err != 0) {
    note(name, "cannot set permissions", static_cast<unsigned long>(err));
    memory_store::close_fd(f);
    memory_store::unbind(name);
    return false;
  }
  n->mode = mode & 0777;
  *fd = f;
  return true;
}

bool finish_output(int fd) {
  const char* name = name_of(fd);
  bool ok = true;
  int err = memory_store::begin_call(memory_files::mc_sync);
  if (err == 0 && memory_store::entry(fd) == nullptr) err = EBADF;
  if (err != 0) {
    note(name, "cannot sync", static_cast<unsigned long>(err));
    ok = false;
  }
  forget(fd);
  err = memory_store::begin_call(memory_files::mc_close);
  if (!memory_store::close_fd(fd) && err == 0) err = EBADF;
  if (err != 0) {
    note(name, "cannot close", static_cast<unsigned long>(err));
    ok = false;
  }
  return ok;
}

void close_file(int fd) {
  if (fd < 0) return;
  forget(fd);
  memory_store::close_fd(fd);
}

long sys_read(int fd, void* p, std::size_t n) {
  int err = memory_store::begin_call(memory_files::mc_read);
  memory_store::Open* o = memory_store::entry(fd);
  if (err == 0 && o == nullptr) err = EBADF;
  if (err != 0) {
    note(name_of(fd), "cannot read", static_cast<unsigned long>(err));
    return -1;
  }
  const std::string& d = o->node->data;
  std::size_t k = o->pos < d.size() ? d.size() - o->pos : 0;
  if (k > n) k = n;
  std::size_t lim = memory_store::read_limit();
  if (lim != 0 && k > lim) k = lim;
  if (k > 0) std::memcpy(p, d.data() + o->pos, k);
  o->pos += k;
  return files_shared::host_read(fd, p, static_cast<long>(k));
}

namespace {

// One write call of the n runs of v: the bytes as far as the write limit
// allows.
long write_runs(int fd, const WriteSeg* v, int n) {
  int err = memory_store::begin_call(memory_files::mc_write);
  memory_store::Open* o = memory_store::entry(fd);
  if (err == 0 && (o == nullptr || !o->writable)) err = EBADF;
  if (err != 0) {
    note(name_of(fd), "cannot write", static_cast<unsigned long>(err));
    return -1;
  }
  std::size_t lim = memory_store::write_limit();
  std::string& d = o->node->data;
  if (d.size() < o->pos) d.resize(o->pos, '\0');
  std::size_t total = 0;
  for (int r = 0; r < n; r++) {
    std::size_t k = v[r].n;
    if (lim != 0 && k > lim - total) k = lim - total;
    d.replace(o->pos, k < d.size() - o->pos ? k : d.size() - o->pos,
              static_cast<const char*>(v[r].p), k);
    o->pos += k;
    total += k;
  }
  o->node->written = o->node->changed = memory_store::tick();
  return static_cast<long>(total);
}

}  // namespace

long sys_write(int fd, const void* p, std::size_t n) {
  const WriteSeg one = {p, n};
  return write_runs(fd, &one, 1);
}

long sys_writev(int fd, const WriteSeg* v, int n) { return write_runs(fd, v, n); }

void start_writeback(int fd, long long offset, long long n) {
  (void)fd;
  (void)offset;
  (void)n;
}

// The host's file.

bool open_host(const char* name, HostFile* h) {
  NodeRef n;
  if (!open_regular(name, &h->fd, &n)) return false;
  h->volume = 1;
  h->index = n->index;
  h->size = static_cast<int64_t>(n->data.size());
  h->written = n->written;
  h->changed = n->changed;
  h->mode = n->mode & 07777;
  h->owner = n->owner;
  h->group = n->group;
  files_shared::name_host(h->fd, name);
  return true;
}

bool rewind_host(const HostFile* h) {
  int err = memory_store::begin_call(memory_files::mc_seek);
  memory_store::Open* o = memory_store::entry(h->fd);
  if (err == 0 && o == nullptr) err = EBADF;
  if (err != 0) {
    note(name_of(h->fd), "cannot seek", static_cast<unsigned long>(err));
    return false;
  }
  o->pos = 0;
  files_shared::host_rewound();
  return true;
}

bool check_host(const char* name, const HostFile* h) {
  int err = memory_store::begin_call(memory_files::mc_check);
  memory_store::Open* o = memory_store::entry(h->fd);
  if (err == 0 && o == nullptr) err = EBADF;
  if (err != 0) {
    note(name, "cannot check", static_cast<unsigned long>(err));
    return false;
  }
  const NodeRef& open = o->node;
  NodeRef named = memory_store::find(name);
  HostFile now = *h;
  if (named) now.index = named->index;
  now.size = static_cast<int64_t>(open->data.size());
  now.written = open->written;
  now.changed = open->changed;
  return files_shared::same_host(name, h, &now, static_cast<bool>(named));
}
