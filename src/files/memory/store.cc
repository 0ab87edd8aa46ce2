// The files of the memory implementation, their names and descriptors, and
// the calls planned to fail: the store behind memory.h.

#include "files/memory/store.h"

#include <map>

#include "files/memory/memory.h"
#include "files/shared.h"

namespace memory_store {

namespace {

constexpr int kFirstFd = 3;
constexpr int kMaxOpen = 64;

struct Plan {
  int nth;  // 0: none
  int err;
  bool from_then_on;
};

struct Store {
  std::map<std::string, NodeRef> names;
  Open fds[kMaxOpen];
  uint64_t next_index = 1;
  int64_t clock = 0;
  int count[memory_files::mc_count] = {};
  Plan plan[memory_files::mc_count] = {};
  memory_files::Call first_failed = memory_files::mc_count;
  memory_files::Call hook_call = memory_files::mc_count;
  int hook_nth = 0;
  void (*hook)() = nullptr;
  std::size_t read_limit = 0, write_limit = 0;
  bool lock_held = false;
  std::string causes;
};

Store& store() {
  static Store s;
  return s;
}

}  // namespace

NodeRef make_node(bool regular, unsigned mode) {
  Store& s = store();
  NodeRef n = std::make_shared<Node>();
  n->regular = regular;
  n->mode = mode;
  n->index = s.next_index++;
  n->written = n->changed = tick();
  n->owner = n->group = 1000;
  return n;
}

NodeRef find(const char* name) {
  Store& s = store();
  auto it = s.names.find(name);
  return it == s.names.end() ? nullptr : it->second;
}

void bind(const char* name, const NodeRef& n) {
  store().names[name] = n;
  n->changed = tick();
}

bool unbind(const char* name) {
  Store& s = store();
  auto it = s.names.find(name);
  if (it == s.names.end()) return false;
  it->second->changed = tick();
  s.names.erase(it);
  return true;
}

int64_t tick() { return ++store().clock; }

int open_fd(const NodeRef& n, bool writable) {
  Store& s = store();
  for (int i = 0; i < kMaxOpen; i++) {
    if (s.fds[i].node) continue;
    s.fds[i] = {n, 0, writable};
    return kFirstFd + i;
  }
  return -1;
}

Open* entry(int fd) {
  int i = fd - kFirstFd;
  if (i < 0 || i >= kMaxOpen || !store().fds[i].node) return nullptr;
  return &store().fds[i];
}

bool close_fd(int fd) {
  Open* o = entry(fd);
  if (o == nullptr) return false;
  o->node.reset();
  return true;
}

int begin_call(memory_files::Call c) {
  Store& s = store();
  int n = ++s.count[c];
  if (s.hook != nullptr && c == s.hook_call && n == s.hook_nth) {
    void (*fn)() = s.hook;
    s.hook = nullptr;
    fn();
  }
  const Plan& p = s.plan[c];
  if (p.nth == 0 || n < p.nth || (n > p.nth && !p.from_then_on)) return 0;
  if (s.first_failed == memory_files::mc_count) s.first_failed = c;
  return p.err;
}

std::size_t read_limit() { return store().read_limit; }
std::size_t write_limit() { return store().write_limit; }
bool lock_held() { return store().lock_held; }
void add_cause_line(const char* line) { store().causes += line; }

}  // namespace memory_store

namespace memory_files {

using memory_store::find;
using memory_store::store;

const char* call_name(Call c) {
  static const char* const kNames[mc_count] = {
      "lock",  "open",   "read",  "seek",  "check", "remove",   "create",
      "chmod", "write",  "sync",  "close", "rename", "sync_dir", "read_at",
  };
  return c >= 0 && c < mc_count ? kNames[c] : "none";
}

void reset() {
  memory_store::Store& s = store();
  s.names.clear();
  for (memory_store::Open& o : s.fds) o = {nullptr, 0, false};
  for (int& n : s.count) n = 0;
  for (memory_store::Plan& p : s.plan) p = {0, 0, false};
  s.first_failed = mc_count;
  s.hook = nullptr;
  s.read_limit = s.write_limit = 0;
  s.lock_held = false;
  s.causes.clear();
  files_shared::forget_failure();
}

void put(const char* name, const std::string& bytes, unsigned mode) {
  memory_store::NodeRef n = memory_store::make_node(true, mode);
  n->data = bytes;
  memory_store::bind(name, n);
}

bool overwrite(const char* name, const std::string& bytes) {
  memory_store::NodeRef n = find(name);
  if (!n || !n->regular) return false;
  n->data = bytes;
  n->written = n->changed = memory_store::tick();
  return true;
}

bool poke(const char* name, std::size_t offset, const std::string& bytes) {
  memory_store::NodeRef n = find(name);
  if (!n || !n->regular || offset > n->data.size() || bytes.size() > n->data.size() - offset)
    return false;
  n->data.replace(offset, bytes.size(), bytes);
  return true;
}

void put_special(const char* name) { memory_store::bind(name, memory_store::make_node(false, 0755)); }

bool link(const char* existing, const char* name) {
  memory_store::NodeRef n = find(existing);
  if (!n) return false;
  memory_store::bind(name, n);
  return true;
}

bool remove(const char* name) { return memory_store::unbind(name); }

bool get(const char* name, std::string* bytes) {
  memory_store::NodeRef n = find(name);
  if (!n || !n->regular) return false;
  *bytes = n->data;
  return true;
}

bool exists(const char* name) { return find(name) != nullptr; }

int mode_of(const char* name) {
  memory_store::NodeRef n = find(name);
  return n ? static_cast<int>(n->mode) : -1;
}

std::vector<std::string> list() {
  std::vector<std::string> names;
  for (const auto& e : store().names) names.push_back(e.first);
  return names;
}

int open_descriptors() {
  int n = 0;
  for (const memory_store::Open& o : store().fds) n += o.node ? 1 : 0;
  return n;
}

void fail(Call c, int nth, int err, bool from_then_on) {
  memory_store::Store& s = store();
  s.plan[c] = nth < 1 ? memory_store::Plan{0, 0, false}
                      : memory_store::Plan{s.count[c] + nth, err, from_then_on};
}

void limit_reads(std::size_t n) { store().read_limit = n; }
void limit_writes(std::size_t n) { store().write_limit = n; }
void hold_lock(bool held) { store().lock_held = held; }

void on_call(Call c, int nth, void (*fn)()) {
  memory_store::Store& s = store();
  s.hook_call = c;
  s.hook_nth = s.count[c] + nth;
  s.hook = fn;
}

int calls(Call c) { return store().count[c]; }
Call first_failed() { return store().first_failed; }
const std::string& cause_lines() { return store().causes; }

}  // namespace memory_files
