// The process set-up on Windows: no error dialog (the host waits for the
// program, and nobody may be there to close one), a crash ends the program
// at once with its own status, the console's events that end it clean up
// first, and standard output and standard error are in binary mode, so
// that no CR is added to any text.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "console/console.h"
#include "files/files.h"
#include "run/run.h"

namespace {

// The exit status of a program that crashed.
constexpr UINT kFatalStatus = 70;

BOOL WINAPI on_console_event(DWORD ev) { return end_on_console_event(ev) ? TRUE : FALSE; }

// Ends the process at once, before the system can show a dialog or start a
// debugger. Only system calls here: the runtime may be what failed.
LONG WINAPI on_fatal(EXCEPTION_POINTERS* e) {
  char msg[] = "plexar: fatal exception 0x00000000\n";
  DWORD code = e->ExceptionRecord->ExceptionCode;
  for (int n = 0; n < 8; n++) msg[33 - n] = "0123456789ABCDEF"[(code >> (4 * n)) & 0xF];
  DWORD put;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), msg, sizeof msg - 1, &put, nullptr);
  console_restore();
  TerminateProcess(GetCurrentProcess(), kFatalStatus);
  return EXCEPTION_EXECUTE_HANDLER;
}

// A standard stream that is not open would be taken by the next file the
// job opens, and the status texts would be written into temp.txt.
void open_missing_streams() {
  for (int fd = 0; fd <= 2; fd++) {
    if (_get_osfhandle(fd) != -1) continue;
    int n = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (n >= 0 && n != fd) {
      _dup2(n, fd);
      _close(n);
    }
  }
}

}  // namespace

bool end_on_console_event(unsigned long ev) {
  Status st;
  switch (ev) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      st = st_interrupted;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      st = st_hung_up;
      break;
    default:
      return false;
  }
  abandon_result();
  console_restore();
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_status_of(st)));
  return true;
}

void process_setup() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(on_fatal);
  open_missing_streams();
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

const char kUsageExitStatus[] =
    "Exit status:\n"
    "    0  jwc_temp.txt replaced by the result\n"
    "    1  an error; jwc_temp.txt unchanged\n"
    "   70  plexar crashed; jwc_temp.txt unchanged\n"
    "  129  ended because the console window was closed or the session ended\n"
    "  130  ended by Ctrl-C or Ctrl-Break\n"
    "  255  jwc_temp.txt could not be replaced, for example because another\n"
    "       program had it open; the result stays in temp.txt\n";
