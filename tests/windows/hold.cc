// A helper for the Windows tests, doing what another program on the host's
// machine might do to the exchange file while plexar runs.
//
//   plexar_hold open FILE     opens FILE for reading as a viewer would
//   plexar_hold lock FILE     opens FILE with no sharing at all
//   plexar_hold readonly FILE sets FILE's read-only attribute and ends
//   plexar_hold isreadonly FILE  ends with 0 if FILE is read-only, else 1
//   plexar_hold crash         dies of an access violation
//
// open and lock create FILE.held once the file is open and keep it open
// until FILE.release appears (or a minute has passed). crash runs with the
// program's own process set-up, so it must end with status 70 at once.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "run/run.h"

namespace {

std::wstring wide(const char* s) {
  wchar_t w[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, s, -1, w, MAX_PATH) <= 0) return L"";
  return w;
}

bool exists(const std::wstring& name) {
  return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int hold(const char* name, DWORD share) {
  std::wstring w = wide(name);
  HANDLE h = CreateFileW(w.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "plexar_hold: cannot open %s: error %lu\n", name, GetLastError());
    return 1;
  }
  HANDLE flag = CreateFileW((w + L".held").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (flag == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(flag);
  for (int n = 0; n < 3000 && !exists(w + L".release"); n++) Sleep(20);
  CloseHandle(h);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own process set-up, which decides how a crash ends.
  process_setup();
  if (argc == 2 && std::strcmp(argv[1], "crash") == 0) {
    volatile int* p = nullptr;
    *p = 1;
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "open") == 0)
    return hold(argv[2], FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (argc == 3 && std::strcmp(argv[1], "lock") == 0) return hold(argv[2], 0);
  if (argc == 3 && std::strcmp(argv[1], "readonly") == 0)
    return SetFileAttributesW(wide(argv[2]).c_str(), FILE_ATTRIBUTE_READONLY) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "isreadonly") == 0) {
    DWORD attr = GetFileAttributesW(wide(argv[2]).c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY) != 0 ? 0 : 1;
  }
  std::fputs("usage: plexar_hold open|lock|readonly|isreadonly FILE | crash\n", stderr);
  return 2;
}
