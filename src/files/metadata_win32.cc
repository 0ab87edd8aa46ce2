// The host's metadata on the result, on Windows: its attributes, and its
// security descriptor: a list open to the user who runs plexar alone while
// the result is written, then the host's access control list, exactly,
// and its owner and group.

#include <windows.h>

#include <cstring>

#include "files/win32.h"

namespace {

// The host's security descriptor, as far as this run may read it: its
// access control list; and its owner and group, kept for the end.
char host_sd[65536];
char owner_sd[65536];
bool owner_kept = false;

// The attributes a new file can be given that the result takes over from
// the host's file; read-only follows after the replacement.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

DWORD result_attributes(const HostFile* h) {
  DWORD attributes = h->mode & kKeptAttributes;
  return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

namespace {

// The host's list, copied so that it can be given whole: the entries the
// host inherited from its folder become its own.
alignas(8) char host_acl[65536];
// A list that gives the owner alone all access.
alignas(8) char owner_acl[256];
// A list that gives the user who runs the program alone all access, and
// that user as the token names it.
alignas(8) char writer_acl[256];
alignas(8) char token_user[256];

// The descriptor's list protected from the folder's inheritable entries.
// A list given at the creation (as one set later with SetSecurityInfo)
// that is not protected gets them added to it, which could open the result
// to more than the host's file; a protected one is taken as it is.
bool protect(SECURITY_DESCRIPTOR* sd, PACL list) {
  return SetSecurityDescriptorDacl(sd, TRUE, list, FALSE) &&
         SetSecurityDescriptorControl(sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
}

bool copy_of_host_list(HANDLE host, SECURITY_DESCRIPTOR* sd) {
  DWORD need = 0;
  if (!GetKernelObjectSecurity(host, DACL_SECURITY_INFORMATION, host_sd, sizeof host_sd, &need))
    return false;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(host_sd, &present, &dacl, &defaulted) || !present) return false;
  // A null list is open to everyone, the host's and the result's alike.
  if (dacl == nullptr) return protect(sd, nullptr);
  static_assert(sizeof host_acl > 0xFFFF, "a list is at most 64 KiB");
  std::memcpy(host_acl, dacl, dacl->AclSize);
  PACL copy = reinterpret_cast<PACL>(host_acl);
  for (DWORD n = 0; n < copy->AceCount; n++) {
    void* ace;
    if (!GetAce(copy, n, &ace)) return false;
    static_cast<ACE_HEADER*>(ace)->AceFlags &= static_cast<BYTE>(~INHERITED_ACE);
  }
  return protect(sd, copy);
}

// The owner of the new file alone, through the owner-rights SID.
bool owner_alone(SECURITY_DESCRIPTOR* sd) {
  SID_IDENTIFIER_AUTHORITY creator = SECURITY_CREATOR_SID_AUTHORITY;
  PSID owner = nullptr;
  if (!AllocateAndInitializeSid(&creator, 1, SECURITY_CREATOR_OWNER_RIGHTS_RID, 0, 0, 0, 0, 0, 0,
                                0, &owner))
    return false;
  PACL list = reinterpret_cast<PACL>(owner_acl);
  bool ok = InitializeAcl(list, sizeof owner_acl, ACL_REVISION) &&
            AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, owner) && protect(sd, list);
  FreeSid(owner);
  return ok;
}

}  // namespace

bool result_access(HANDLE host, SECURITY_DESCRIPTOR* sd) {
  if (!InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION)) return false;
  if (copy_of_host_list(host, sd)) return true;
  InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION);
  return owner_alone(sd);
}

bool writer_only_access(SECURITY_DESCRIPTOR* sd) {
  // The user by the token's own SID, not the owner-rights SID: Wine reads
  // a list of that SID alone as no access for anyone, which makes the file
  // read-only for it and the result impossible to remove.
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD need = 0;
  bool known = GetTokenInformation(token, TokenUser, token_user, sizeof token_user, &need) != 0;
  CloseHandle(token);
  if (!known) return false;
  PSID user = reinterpret_cast<TOKEN_USER*>(token_user)->User.Sid;
  PACL list = reinterpret_cast<PACL>(writer_acl);
  return InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) &&
         InitializeAcl(list, sizeof writer_acl, ACL_REVISION) &&
         AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, user) && protect(sd, list);
}

void keep_owner(HANDLE host) {
  DWORD need = 0;
  const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;
  owner_kept = GetKernelObjectSecurity(host, what, owner_sd, sizeof owner_sd, &need) != 0;
}

void give_owner(HANDLE h) {
  if (owner_kept)
    SetKernelObjectSecurity(h, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, owner_sd);
}
