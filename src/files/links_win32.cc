// The way from the host's name to the host's file on Windows: every
// reparse point that the system follows when it opens a name (symbolic
// links and junctions) followed as it follows them, to tell whether the
// way passes through the result's name in the current directory.

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <cwchar>

#include "files/shared.h"
#include "files/win32.h"

using files_shared::wy_apart;
using files_shared::wy_through;
using files_shared::wy_unknown;

namespace {

// The system gives up on a name after this many reparse points.
constexpr int kLinkLimit = 63;

// What FSCTL_GET_REPARSE_POINT gives for a symbolic link or a junction
// (the system's REPARSE_DATA_BUFFER, which the user-mode headers lack):
// this header, the offsets and lengths of the two names in bytes, for a
// symbolic link its flags, then the names.
struct ReparseHead {
  DWORD tag;
  WORD data_length, reserved;
  WORD substitute_offset, substitute_length, print_offset, print_length;
};
constexpr std::size_t kLinkFlagsSize = sizeof(ULONG);

constexpr std::size_t kWayMax = 32768;
wchar_t way[kWayMax];
alignas(8) unsigned char data[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];

// Where the names below the root begin in an absolute path: "C:\",
// "\\server\share\", "\\?\C:\", "\\?\Volume{...}\", "\\?\UNC\server\share\".
std::size_t root_length(const wchar_t* p) {
  std::size_t n = 0, parts = 0;
  if (p[0] == L'\\' && p[1] == L'\\') {
    if (p[2] == L'?' && p[3] == L'\\') {
      n = 4;
      parts = std::wcsncmp(p + 4, L"UNC\\", 4) == 0 ? 3 : 1;
    } else {
      n = 2;
      parts = 2;
    }
  } else {
    return p[0] != L'\0' && p[1] == L':' && p[2] == L'\\' ? 3 : 0;
  }
  for (; parts > 0 && p[n] != L'\0'; parts--) {
    while (p[n] != L'\\' && p[n] != L'\0') n++;
    if (p[n] == L'\\') n++;
  }
  return n;
}

HANDLE open_entry(const wchar_t* name) {
  return CreateFileW(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

// The entry name itself: its identity and, when it is a symbolic link or
// a junction, where that points (NUL-terminated in target, as the system
// stores it) and whether relative to the link's directory.
bool look_at(const wchar_t* name, Identity* id, bool* link, wchar_t* target, std::size_t cap,
             bool* relative) {
  HANDLE h = open_entry(name);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILE_ATTRIBUTE_TAG_INFO tag;
  bool ok = identity_of(h, id) &&
            GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag);
  *link = ok && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
          (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK ||
           tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT);
  if (*link) {
    DWORD got = 0;
    ok = DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, data, sizeof data, &got,
                         nullptr) != 0 &&
         got >= sizeof(ReparseHead);
    if (ok) {
      ReparseHead head;
      std::memcpy(&head, data, sizeof head);
      bool symlink = head.tag == IO_REPARSE_TAG_SYMLINK;
      std::size_t names = sizeof head + (symlink ? kLinkFlagsSize : 0);
      ULONG flags = 0;
      if (symlink && got >= sizeof head + kLinkFlagsSize)
        std::memcpy(&flags, data + sizeof head, sizeof flags);
      std::size_t len = head.substitute_length / sizeof(wchar_t);
      ok = names + head.substitute_offset + head.substitute_length <= got && len < cap;
      if (ok) {
        std::memcpy(target, data + names + head.substitute_offset, head.substitute_length);
        target[len] = L'\0';
        *relative = symlink && (flags & SYMLINK_FLAG_RELATIVE) != 0;
      } else {
        SetLastError(ERROR_INVALID_REPARSE_DATA);
      }
    }
  }
  DWORD e = GetLastError();
  CloseHandle(h);
  SetLastError(e);
  return ok;
}

// An absolute target as the system stores it, "\??\C:\..." or
// "\??\UNC\server\share\...", as a name the Win32 calls take.
const wchar_t* win32_form(wchar_t* target) {
  if (std::wcsncmp(target, L"\\??\\UNC\\", 8) == 0) {
    target[6] = L'\\';
    return target + 6;  // "\\server\share\..."
  }
  if (std::wcsncmp(target, L"\\??\\", 4) == 0) {
    // "\??\C:\..." is "C:\..."; "\??\Volume{...}\..." keeps the prefix the
    // Win32 calls know, "\\?\".
    if (target[4] != L'\0' && target[5] == L':') return target + 4;
    target[1] = L'\\';
    target[2] = L'?';
    return target;
  }
  return target;
}

}  // namespace

DWORD way_past_link(const wchar_t* path, std::size_t at, wchar_t* target, bool relative,
                    const wchar_t* rest, wchar_t* out, std::size_t cap) {
  static wchar_t next[kWayMax];
  std::size_t n = 0;
  auto put = [&n](const wchar_t* s, std::size_t len) {
    if (len >= kWayMax - n) return false;
    std::wmemcpy(next + n, s, len);
    n += len;
    return true;
  };
  const wchar_t* t = target;
  bool ok = true;
  if (!relative) {
    t = win32_form(target);
  } else if (t[0] == L'\\') {
    // A relative target that begins with a backslash starts at the root of
    // the link's volume; the root's own backslash stands for it.
    ok = put(path, root_length(path));
    t++;
  } else {
    ok = put(path, at);
  }
  ok = ok && put(t, std::wcslen(t)) && (*rest == L'\0' || put(L"\\", 1)) &&
       put(rest, std::wcslen(rest));
  if (!ok) return ERROR_FILENAME_EXCED_RANGE;
  next[n] = L'\0';
  // The system takes ".." in the way by the text, as GetFullPathNameW does.
  const DWORD full = GetFullPathNameW(next, static_cast<DWORD>(cap), out, nullptr);
  if (full == 0) return GetLastError();
  return full < cap ? 0 : ERROR_FILENAME_EXCED_RANGE;
}

namespace {

// Follows the way in way. wy_unknown with the system's error in *err.
files_shared::Way follow(const Identity& cwd, bool has_result, const Identity& result_id,
                         DWORD* err) {
  static wchar_t target[kWayMax];
  int links = 0;
  for (;;) {
    std::size_t root = root_length(way);
    if (root == 0) {
      *err = ERROR_INVALID_NAME;
      return wy_unknown;
    }
    // The directory each name is in, by identity: at first the root.
    wchar_t keep = way[root];
    way[root] = L'\0';
    Identity dir;
    bool link, relative;
    if (!look_at(way, &dir, &link, target, kWayMax, &relative)) {
      *err = GetLastError();
      return wy_unknown;
    }
    way[root] = keep;
    std::size_t at = root;
    bool restart = false;
    while (way[at] != L'\0' && !restart) {
      std::size_t end = at;
      while (way[end] != L'\\' && way[end] != L'\0') end++;
      wchar_t after = way[end];
      way[end] = L'\0';
      Identity id;
      if (!look_at(way, &id, &link, target, kWayMax, &relative)) {
        *err = GetLastError();
        return wy_unknown;
      }
      way[end] = after;
      // The result's name in the current directory, however it is spelt.
      if (has_result && same_identity(dir, cwd) && same_identity(id, result_id)) return wy_through;
      if (link) {
        if (++links > kLinkLimit) {
          *err = ERROR_CANT_RESOLVE_FILENAME;
          return wy_unknown;
        }
        const wchar_t* rest = way + end + (after == L'\\' ? 1 : 0);
        *err = way_past_link(way, at, target, relative, rest, way, kWayMax);
        if (*err != 0) return wy_unknown;
        restart = true;
        continue;
      }
      dir = id;
      at = after == L'\\' ? end + 1 : end;
    }
    if (!restart) return wy_apart;
  }
}

// The current directory itself, the one a junction on the way to it leads
// to.
bool directory_identity(Identity* id) {
  HANDLE d = CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (d == INVALID_HANDLE_VALUE) return false;
  bool ok = identity_of(d, id);
  DWORD e = GetLastError();
  CloseHandle(d);
  SetLastError(e);
  return ok;
}

}  // namespace

files_shared::Way way_of(const char* host, const char* result) {
  wchar_t wh[MAX_PATH], wr[MAX_PATH];
  DWORD err = ERROR_INVALID_NAME;
  files_shared::Way w = wy_unknown;
  Identity cwd, result_id;
  if (wide_name(host, wh, MAX_PATH) && wide_name(result, wr, MAX_PATH)) {
    DWORD full = GetFullPathNameW(wh, kWayMax, way, nullptr);
    if (full == 0 || full >= kWayMax) {
      err = full == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
    } else if (!directory_identity(&cwd)) {
      err = GetLastError();
    } else {
      bool has_result = identity_of_name(wr, &result_id);
      w = follow(cwd, has_result, result_id, &err);
    }
  }
  // A way that no longer leads anywhere (another program has removed a
  // step, or made it loop) cannot lose the drawing by way of the result's
  // name: every step before the break was looked at.
  if (w == wy_unknown && (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ||
                          err == ERROR_CANT_RESOLVE_FILENAME))
    w = wy_apart;
  if (w == wy_unknown) files_shared::note(host, "cannot follow its links", err);
  return w;
}
