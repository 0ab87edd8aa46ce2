#!/usr/bin/env bash
# plexar.exe is one self-contained file: a 64-bit PE that imports nothing
# but DLLs of Windows itself (no C++ runtime, no winpthreads, no libgcc).
#
#   imports.sh OBJDUMP EXE...
set -u
. "$(dirname "$0")/../lib.sh"
objdump=$1
shift
command -v "$objdump" >/dev/null || skip "$objdump not installed"
system_dlls=" kernel32.dll msvcrt.dll ntdll.dll advapi32.dll user32.dll "
for exe in "$@"; do
  name=$(basename "$exe")
  dump=$("$objdump" -p "$exe") || { fail "$name: objdump failed"; continue; }
  if grep -q 'file format pei-x86-64' <<<"$dump"; then pass; else fail "$name is not a PE32+ x86-64 file"; fi
  dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
  if [ -z "$dlls" ]; then
    fail "$name: no import table found"
    continue
  fi
  for dll in $dlls; do
    lower=$(tr 'A-Z' 'a-z' <<<"$dll")
    if [[ $system_dlls == *" $lower "* ]]; then pass; else fail "$name imports $dll"; fi
  done
  echo "$name imports: $(echo $dlls)"
done
summary
