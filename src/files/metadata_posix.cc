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

// The host's access on the result, which is open to nobody until then and
// has no access list: the host's list exactly, whose entries give the
// permission bits too, or the host's bits where it has no list; when its
// list cannot be read or given, none, and the result open to its owner
// alone. Each is one call, so the result goes at once from no access to
// its own.
bool take_access(int from, int to, unsigned mode) {
  ssize_t v = fgetxattr(from, kAccessList, xattr_value, sizeof xattr_value);
  if (v < 0 && no_list(errno)) return fchmod(to, static_cast<mode_t>(mode)) == 0;
  if (v >= 0 && fsetxattr(to, kAccessList, xattr_value, static_cast<std::size_t>(v), 0) == 0)
    return true;
  return fchmod(to, static_cast<mode_t>(mode & 0700)) == 0;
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
  // The owner and group first: until they are the host's, the file is the
  // creator's and of the group it was made with, which the host's bits
  // could open it to.
  take_owner(fd, h);
  if (!take_access(h->fd, fd, result_mode(h))) return false;
  // After the access: a user's attribute may be set only on a file that
  // its owner may write.
  copy_xattrs(h->fd, fd);
  return true;
}
