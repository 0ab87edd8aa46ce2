// The host's metadata on the result, on POSIX systems: its permission
// bits, its owner and group, and its extended attributes (with Linux's
// calls for them).

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/posix.h"

namespace {

// The owner and group of the host's file, as far as this user may give
// them: root any, others their own uid and a group they belong to.
void take_owner(int fd, const HostFile* h) {
  uid_t u = static_cast<uid_t>(h->owner);
  gid_t g = static_cast<gid_t>(h->group);
  if (fchown(fd, u, g) == 0) return;
  if (fchown(fd, static_cast<uid_t>(-1), g) == 0) return;
  // The result stays the user's; that is no failure.
}

// The access list is the extended attribute of this name.
const char kAccessList[] = "system.posix_acl_access";

bool no_list(int err) { return err == ENODATA || err == ENOTSUP || err == EOPNOTSUPP; }

char xattr_names[65536];
char xattr_value[65536];

// The access the result is given when it is complete, worked out when it
// is made: an access list (the extended attribute's bytes), or bits.
struct Access {
  bool list;
  std::size_t len;
  unsigned mode;   // the bits, where there is no list
  unsigned alone;  // the owner's bits alone, where the list cannot be given
};
Access final_access;
char final_list[65536];

// An access list as the system stores it in the extended attribute: a
// 4-byte version, then entries of a 2-byte tag, 2-byte permissions and
// 4-byte id, each little-endian.
constexpr std::size_t kListHead = 4, kListEntry = 8;
constexpr unsigned kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;

unsigned entry_tag(const char* e) {
  return static_cast<unsigned char>(e[0]) |
         static_cast<unsigned>(static_cast<unsigned char>(e[1])) << 8;
}
unsigned entry_perm(const char* e) { return static_cast<unsigned char>(e[2]) & 7u; }
void set_entry_perm(char* e, unsigned perm) {
  e[2] = static_cast<char>(perm);
  e[3] = 0;
}

// The list without what it gives the file's group, for a result whose
// group is not the host's: the file's group gets nothing, and others no
// more than the host's group had (its entry within the mask), since the
// host's group counts among others on the result. Entries that name a
// group keep what they give. False when the list is not one of the form
// above.
bool without_group_entries(char* list, std::size_t len) {
  if (len < kListHead || (len - kListHead) % kListEntry != 0) return false;
  char *group = nullptr, *other = nullptr;
  unsigned mask = 7;
  for (char* e = list + kListHead; e < list + len; e += kListEntry) {
    unsigned tag = entry_tag(e);
    if (tag == kGroupObj) group = e;
    if (tag == kOther) other = e;
    if (tag == kMask) mask = entry_perm(e);
  }
  if (group == nullptr || other == nullptr) return false;
  set_entry_perm(other, entry_perm(other) & entry_perm(group) & mask);
  set_entry_perm(group, 0);
  return true;
}

// The bits without the group's, in the same way: others keep only what
// the host's group had too.
unsigned without_group_bits(unsigned mode) { return (mode & 0700u) | (mode & (mode >> 3) & 07u); }

// Works out the result's final access from the host's file from: its list
// exactly, whose entries give the permission bits too, or its bits where
// it has none, the group's part dropped where the group was not given;
// when the list cannot be read or used, none, and the result open to its
// owner alone.
void plan_access(int from, unsigned mode, bool group_given) {
  final_access.alone = mode & 0700u;
  final_access.list = false;
  final_access.mode = group_given ? mode : without_group_bits(mode);
  ssize_t v = fgetxattr(from, kAccessList, final_list, sizeof final_list);
  if (v < 0 && no_list(errno)) return;
  std::size_t len = v < 0 ? 0 : static_cast<std::size_t>(v);
  if (v >= 0 && (group_given || without_group_entries(final_list, len))) {
    final_access.list = true;
    final_access.len = len;
    return;
  }
  final_access.mode = final_access.alone;
}

// The host's other extended attributes. What the file system or the
// user's rights refuse is left out and the run goes on. File capabilities
// are privileges, as setuid is, and never carried over.
void copy_xattrs(int from, int to) {
  ssize_t n = flistxattr(from, xattr_names, sizeof xattr_names);
  if (n <= 0) return;
  for (const char* p = xattr_names; p < xattr_names + n; p += std::strlen(p) + 1) {
    if (std::strcmp(p, "security.capability") == 0 || std::strcmp(p, kAccessList) == 0) continue;
    ssize_t v = fgetxattr(from, p, xattr_value, sizeof xattr_value);
    if (v < 0) continue;
    if (fsetxattr(to, p, xattr_value, static_cast<std::size_t>(v), 0) != 0) continue;
  }
}

}  // namespace

unsigned result_mode(const HostFile* h) { return h->mode & 0777u; }

bool drop_access_list(int fd) { return fremovexattr(fd, kAccessList) == 0 || no_list(errno); }

bool take_metadata(int fd, const HostFile* h) {
  // A result made elsewhere than the host's file may be reached by users
  // whom a directory on the host's way kept out: it stays the user's, open
  // to the user alone, whom the open showed may reach the host's file.
  if (!host_beside(h)) {
    final_access = {false, 0, h->mode & 0700u, h->mode & 0700u};
  } else {
    // The owner and group first: until they are the host's, the file is
    // the creator's and of the group it was made with.
    take_owner(fd, h);
    struct stat sb;
    bool group_given = fstat(fd, &sb) == 0 && static_cast<unsigned>(sb.st_gid) == h->group;
    plan_access(h->fd, result_mode(h), group_given);
  }
  // Written by its owner alone until it is complete and synced. A user's
  // attribute may be set only on a file that its owner may write.
  if (fchmod(fd, 0600) != 0) return false;
  copy_xattrs(h->fd, fd);
  return true;
}

bool give_access(int fd) {
  // Each is one call, so the result goes at once from its owner's alone
  // to its own.
  if (final_access.list && fsetxattr(fd, kAccessList, final_list, final_access.len, 0) == 0)
    return true;
  unsigned mode = final_access.list ? final_access.alone : final_access.mode;
  return fchmod(fd, static_cast<mode_t>(mode)) == 0;
}
