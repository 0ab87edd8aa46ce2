// A helper for the Windows tests, doing what another program on the host's
// machine might do to the exchange file while plexar runs.
//
//   plexar_hold open FILE [MS]    opens FILE for reading as a viewer would
//   plexar_hold scan FILE [MS]    opens FILE for reading, sharing only reads,
//                                 as a virus scanner or an indexer does
//   plexar_hold lock FILE [MS]    opens FILE with no sharing at all
//   plexar_hold deletable FILE [MS]
//                                 opens FILE for reading, sharing reads and
//                                 its deletion (FILE_SHARE_DELETE), as some
//                                 scanners and sync clients do: it can be
//                                 deleted meanwhile, but its name stays
//                                 until the helper closes it
//   plexar_hold exchange [MS]     takes plexar's own lock on the exchange of
//                                 the current directory
//   plexar_hold readonly FILE     sets FILE's read-only attribute and ends
//   plexar_hold isreadonly FILE   ends with 0 if FILE is read-only, else 1
//   plexar_hold attrs FILE [HEX]  prints FILE's attributes, or sets them
//   plexar_hold sd FILE [SDDL]    prints FILE's owner, group and access
//                                 list as SDDL, or sets the access list
//   plexar_hold access FILE       prints as SDDL the access list that
//                                 plexar gives a result made from FILE
//   plexar_hold writing           prints as SDDL the access list that
//                                 temp.txt has while plexar writes it
//   plexar_hold rewrite FILE WHEN FROM
//                                 once the file WHEN holds bytes, writes
//                                 FILE over in place with the bytes of FROM
//   plexar_hold event EV FILE BYTES ARGS...
//                                 runs plexar's own main with ARGS in this
//                                 process, and once FILE holds BYTES bytes,
//                                 hands the console event EV (c, break,
//                                 close, logoff, shutdown) to plexar's
//                                 handler on a thread of its own, as the
//                                 system does (Wine cannot send these)
//   plexar_hold crash             dies of an access violation
//
// open, scan, lock, deletable and exchange create FILE.held (exchange:
// exchange.held)
// once they hold it and keep it until FILE.release appears or MS
// milliseconds (default a minute) have passed. crash runs with the
// program's own process set-up, so it must end with status 70 at once.

#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/files.h"
#include "files/win32.h"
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

bool mark(const std::wstring& name) {
  HANDLE flag = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (flag == INVALID_HANDLE_VALUE) return false;
  CloseHandle(flag);
  return true;
}

// Waits for the release file or for ms milliseconds.
void keep(const std::wstring& base, DWORD ms) {
  ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end && !exists(base + L".release")) Sleep(5);
}

int hold(const char* name, DWORD share, DWORD ms) {
  std::wstring w = wide(name);
  HANDLE h = CreateFileW(w.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "plexar_hold: cannot open %s: error %lu\n", name, GetLastError());
    return 1;
  }
  if (!mark(w + L".held")) return 1;
  keep(w, ms);
  CloseHandle(h);
  return 0;
}

int exchange(DWORD ms) {
  if (!lock_exchange()) {
    report_failure();
    return 1;
  }
  if (!mark(L"exchange.held")) return 1;
  keep(L"exchange", ms);
  unlock_exchange();
  return 0;
}

int print_sd(const char* name) {
  HANDLE h = CreateFileW(wide(name).c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  static char sd[65536];
  DWORD need = 0;
  const SECURITY_INFORMATION what =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  BOOL ok = GetKernelObjectSecurity(h, what, sd, sizeof sd, &need);
  CloseHandle(h);
  LPSTR text = nullptr;
  if (!ok || !ConvertSecurityDescriptorToStringSecurityDescriptorA(sd, SDDL_REVISION_1, what,
                                                                   &text, nullptr))
    return 1;
  std::printf("%s\n", text);
  LocalFree(text);
  return 0;
}

int print_result_access(const char* name) {
  HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  SECURITY_DESCRIPTOR sd;
  BOOL ok = result_access(h, &sd);
  CloseHandle(h);
  LPSTR text = nullptr;
  if (!ok || !ConvertSecurityDescriptorToStringSecurityDescriptorA(&sd, SDDL_REVISION_1,
                                                                   DACL_SECURITY_INFORMATION,
                                                                   &text, nullptr))
    return 1;
  std::printf("%s\n", text);
  LocalFree(text);
  return 0;
}

int print_writing_access() {
  SECURITY_DESCRIPTOR sd;
  LPSTR text = nullptr;
  if (!writer_only_access(&sd) ||
      !ConvertSecurityDescriptorToStringSecurityDescriptorA(&sd, SDDL_REVISION_1,
                                                            DACL_SECURITY_INFORMATION, &text,
                                                            nullptr))
    return 1;
  std::printf("%s\n", text);
  LocalFree(text);
  return 0;
}

int set_sd(const char* name, const char* sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, nullptr))
    return 1;
  HANDLE h = CreateFileW(wide(name).c_str(), WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  BOOL ok = h != INVALID_HANDLE_VALUE && SetKernelObjectSecurity(h, DACL_SECURITY_INFORMATION, sd);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  LocalFree(sd);
  return ok ? 0 : 1;
}

bool holds_bytes(const std::wstring& name) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  return GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &a) &&
         (a.nFileSizeHigh != 0 || a.nFileSizeLow != 0);
}

int rewrite(const char* name, const char* when, const char* from) {
  std::wstring w = wide(when);
  for (int n = 0; n < 12000 && !holds_bytes(w); n++) Sleep(1);
  std::FILE* in = std::fopen(from, "rb");
  if (in == nullptr) return 1;
  HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "plexar_hold: cannot open %s: error %lu\n", name, GetLastError());
    std::fclose(in);
    return 1;
  }
  static char buf[1 << 16];
  std::size_t n;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
    DWORD put;
    if (!WriteFile(h, buf, static_cast<DWORD>(n), &put, nullptr) || put != n) ok = false;
  }
  if (!SetEndOfFile(h)) ok = false;
  CloseHandle(h);
  std::fclose(in);
  return ok ? 0 : 1;
}

struct Event {
  DWORD ev;
  std::wstring file;
  long long bytes;
};
Event event;

DWORD WINAPI deliver(LPVOID) {
  end_on_console_event(event.ev);
  return 0;
}

DWORD WINAPI watch(LPVOID) {
  for (;;) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (GetFileAttributesExW(event.file.c_str(), GetFileExInfoStandard, &a) &&
        (static_cast<long long>(a.nFileSizeHigh) << 32 | a.nFileSizeLow) >= event.bytes)
      break;
    Sleep(1);
  }
  // As the system does: a thread of its own for the handler.
  HANDLE t = CreateThread(nullptr, 0, deliver, nullptr, 0, nullptr);
  if (t != nullptr) WaitForSingleObject(t, INFINITE);
  return 0;
}

int run_with_event(char** argv, int argc) {
  static const struct {
    const char* name;
    DWORD ev;
  } events[] = {{"c", CTRL_C_EVENT},
                {"break", CTRL_BREAK_EVENT},
                {"close", CTRL_CLOSE_EVENT},
                {"logoff", CTRL_LOGOFF_EVENT},
                {"shutdown", CTRL_SHUTDOWN_EVENT}};
  bool known = false;
  for (const auto& e : events)
    if (std::strcmp(argv[2], e.name) == 0) {
      event.ev = e.ev;
      known = true;
    }
  if (!known) return 2;
  event.file = wide(argv[3]);
  event.bytes = std::atoll(argv[4]);
  if (CreateThread(nullptr, 0, watch, nullptr, 0, nullptr) == nullptr) return 2;
  // plexar's own command line: the program name, then ARGS.
  argv[4] = argv[0];
  return plexar_main(argc - 4, argv + 4);
}

DWORD ms_arg(int argc, char** argv, int at) {
  return argc > at ? static_cast<DWORD>(std::atol(argv[at])) : 60000;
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
  if (argc < 2) {
    std::fputs("usage: see hold.cc\n", stderr);
    return 2;
  }
  const char* what = argv[1];
  if ((argc == 3 || argc == 4) && std::strcmp(what, "open") == 0)
    return hold(argv[2], FILE_SHARE_READ | FILE_SHARE_WRITE, ms_arg(argc, argv, 3));
  if ((argc == 3 || argc == 4) && std::strcmp(what, "scan") == 0)
    return hold(argv[2], FILE_SHARE_READ, ms_arg(argc, argv, 3));
  if ((argc == 3 || argc == 4) && std::strcmp(what, "lock") == 0)
    return hold(argv[2], 0, ms_arg(argc, argv, 3));
  if ((argc == 3 || argc == 4) && std::strcmp(what, "deletable") == 0)
    return hold(argv[2], FILE_SHARE_READ | FILE_SHARE_DELETE, ms_arg(argc, argv, 3));
  if ((argc == 2 || argc == 3) && std::strcmp(what, "exchange") == 0)
    return exchange(ms_arg(argc, argv, 2));
  if (argc == 3 && std::strcmp(what, "readonly") == 0)
    return SetFileAttributesW(wide(argv[2]).c_str(), FILE_ATTRIBUTE_READONLY) ? 0 : 1;
  if (argc == 3 && std::strcmp(what, "isreadonly") == 0) {
    DWORD attr = GetFileAttributesW(wide(argv[2]).c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY) != 0 ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(what, "attrs") == 0) {
    DWORD attr = GetFileAttributesW(wide(argv[2]).c_str());
    if (attr == INVALID_FILE_ATTRIBUTES) return 1;
    std::printf("0x%lx\n", static_cast<unsigned long>(attr));
    return 0;
  }
  if (argc == 4 && std::strcmp(what, "attrs") == 0)
    return SetFileAttributesW(wide(argv[2]).c_str(), std::strtoul(argv[3], nullptr, 16)) ? 0 : 1;
  if (argc == 3 && std::strcmp(what, "sd") == 0) return print_sd(argv[2]);
  if (argc == 4 && std::strcmp(what, "sd") == 0) return set_sd(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(what, "access") == 0) return print_result_access(argv[2]);
  if (argc == 2 && std::strcmp(what, "writing") == 0) return print_writing_access();
  if (argc == 5 && std::strcmp(what, "rewrite") == 0) return rewrite(argv[2], argv[3], argv[4]);
  if (argc >= 5 && std::strcmp(what, "event") == 0) return run_with_event(argv, argc);
  std::fputs("usage: see hold.cc\n", stderr);
  return 2;
}
