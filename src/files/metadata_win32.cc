// The host's metadata on the result, on Windows: its attributes, and its
// security descriptor, the access control list given at the creation and
// the owner and group after it.

#include <windows.h>

#include "files/win32.h"

namespace {

// The host's security descriptor, as far as this run may read it: first
// its access control list, then its owner and group.
char host_sd[65536];

// The attributes a new file can be given that the result takes over from
// the host's file; read-only follows after the replacement.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

DWORD result_attributes(const HostFile* h) {
  DWORD attributes = h->mode & kKeptAttributes;
  return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool host_access(HANDLE host, SECURITY_DESCRIPTOR* sd) {
  DWORD need = 0;
  if (!GetKernelObjectSecurity(host, DACL_SECURITY_INFORMATION, host_sd, sizeof host_sd, &need))
    return false;
  // The list itself stays in host_sd; sd points to it. Whether it is
  // protected from the directory's inherited entries carries over too.
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision;
  if (!GetSecurityDescriptorDacl(host_sd, &present, &dacl, &defaulted) || !present ||
      !GetSecurityDescriptorControl(host_sd, &control, &revision) ||
      !InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(sd, TRUE, dacl, FALSE))
    return false;
  if ((control & SE_DACL_PROTECTED) != 0)
    SetSecurityDescriptorControl(sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  return true;
}

void take_owner(const wchar_t* name, HANDLE host) {
  DWORD need = 0;
  if (!GetKernelObjectSecurity(host, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                               host_sd, sizeof host_sd, &need))
    return;
  HANDLE o = CreateFileW(name, WRITE_OWNER, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (o == INVALID_HANDLE_VALUE) return;
  SetKernelObjectSecurity(o, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, host_sd);
  CloseHandle(o);
}
