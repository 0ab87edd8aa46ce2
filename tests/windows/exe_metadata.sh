#!/usr/bin/env bash
# What Windows reads from plexar.exe before it runs a line of it: the
# version resource that Explorer's Details tab shows (in English and in
# Japanese), the application
# manifest, and the header's minimum Windows version, which must match the
# newest function the program imports.
#
#   exe_metadata.sh OBJDUMP WINDRES EXE VERSION LICENSE
set -u
. "$(dirname "$0")/../lib.sh"
objdump=$1 windres=$2 exe=$3 version=$4 licence=$5
need_tool "$objdump" "$windres"
dump=$("$objdump" -p "$exe") || { fail "objdump failed"; summary; }
rc=$("$windres" -i "$exe" -O rc 2>&1) || { fail "windres cannot read the resources: $rc"; summary; }

# expect WHAT PATTERN TEXT: TEXT has a line matching the extended regular
# expression PATTERN.
expect() {
  if grep -qE -- "$2" <<<"$3"; then pass; else fail "$1: no line matches /$2/"; fi
}

# The version resource, from the project's version and the licence.
IFS=. read -r major minor patch <<<"$version"
copyright=$(grep -m1 '^Copyright ' "$licence")
[ -n "$copyright" ] || fail "no Copyright line in $licence"
expect "FILEVERSION" "^ *FILEVERSION $major, $minor, $patch, 0\$" "$rc"
expect "PRODUCTVERSION" "^ *PRODUCTVERSION $major, $minor, $patch, 0\$" "$rc"
expect "FILETYPE (an application)" '^ *FILETYPE 0x1$' "$rc"
for value in "FileVersion\", \"$version" "ProductVersion\", \"$version" \
  'ProductName", "plexar' 'OriginalFilename", "plexar.exe' "LegalCopyright\", \"$copyright"; do
  expect "string $value" "^ *VALUE \"${value//[()]/.}\"\$" "$rc"
done
expect "FileDescription" '^ *VALUE "FileDescription", "plexar: .+"$' "$rc"
# The Japanese block, which windres shows with the characters other than
# ASCII as \x escapes of their UTF-16 code units.
expect "the Japanese block" '^ *BLOCK "041104B0"$' "$rc"
ja=
for unit in $(printf 'CAD 図形の矩形配列複写' | iconv -f UTF-8 -t UTF-16BE | od -An -v -tx1 |
  tr -d ' \n' | sed 's/..../& /g'); do
  if [ "${unit:0:2}" = 00 ]; then printf -v c "\\x${unit:2}"; ja+=$c; else ja+="\\x$unit"; fi
done
grep -qF "VALUE \"FileDescription\", L\"plexar: $ja\"" <<<"$rc" ||
  fail "no Japanese FileDescription \"plexar: CAD 図形の矩形配列複写\" (windres: L\"plexar: $ja\")"
expect "a translation for the strings in each language" \
  '^ *VALUE "Translation", 0x409, 1200, 0x411, 1200$' "$rc"

# The manifest: no elevation, and Windows 7, 8, 8.1, 10 and 11 named.
expect "the manifest" '^1 24 /\* RT_MANIFEST \*/$' "$rc"
expect "asInvoker" 'requestedExecutionLevel level=""asInvoker"" uiAccess=""false""' "$rc"
for os in "7 35138b9a-5d96-4fbd-8e2d-a2440225f93a" "8 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38" \
  "8.1 1f676c76-80e1-4239-95bb-83d0f6d0da78" "10 and 11 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"; do
  expect "supportedOS Windows ${os% *}" "supportedOS Id=\"\"\\{${os##* }\\}\"\"" "$rc"
done

# The header: a console program with no time stamp, so that two builds of
# one source are the same file.
expect "the console subsystem" '^Subsystem[[:space:]]+00000003[[:space:]]+\(Windows CUI\)$' "$dump"
expect "no time stamp" '^Time/Date[[:space:]]+Thu Jan  1 00:00:00 1970$' "$dump"

# The oldest Windows that has a function, for the functions newer than
# Windows XP x64 (5.2) that a program like this one may come to import.
declare -A since=(
  [GetTickCount64]=6.0 [GetFileInformationByHandleEx]=6.0 [SetFileInformationByHandle]=6.0
  [GetFinalPathNameByHandleW]=6.0 [CreateSymbolicLinkW]=6.0 [CancelIoEx]=6.0
  [CancelSynchronousIo]=6.0 [InitializeSRWLock]=6.0 [AcquireSRWLockExclusive]=6.0
  [AcquireSRWLockShared]=6.0 [InitializeConditionVariable]=6.0 [SleepConditionVariableCS]=6.0
  [SleepConditionVariableSRW]=6.0 [WakeConditionVariable]=6.0 [WakeAllConditionVariable]=6.0
  [InitOnceExecuteOnce]=6.0 [InitializeCriticalSectionEx]=6.0 [CreateEventExW]=6.0
  [GetErrorMode]=6.0 [QueryFullProcessImageNameW]=6.0 [GetLocaleInfoEx]=6.0
  [LCIDToLocaleName]=6.0 [GetQueuedCompletionStatusEx]=6.0 [MoveFileTransactedW]=6.0
  [SetThreadErrorMode]=6.1 [GetThreadErrorMode]=6.1 [TryAcquireSRWLockExclusive]=6.1
  [TryAcquireSRWLockShared]=6.1 [GetActiveProcessorCount]=6.1
  [GetCurrentProcessorNumberEx]=6.1 [GetLogicalProcessorInformationEx]=6.1
  [GetSystemTimePreciseAsFileTime]=6.2 [CreateFile2]=6.2 [CopyFile2]=6.2
  [GetOverlappedResultEx]=6.2 [GetCurrentThreadStackLimits]=6.2 [PrefetchVirtualMemory]=6.2
  [WaitOnAddress]=6.2 [WakeByAddressSingle]=6.2 [WakeByAddressAll]=6.2
  [InitializeSynchronizationBarrier]=6.2 [AddDllDirectory]=6.2 [SetDefaultDllDirectories]=6.2
  [SetThreadDescription]=10.0 [GetThreadDescription]=10.0 [CreatePseudoConsole]=10.0
  [VirtualAlloc2]=10.0 [MapViewOfFile3]=10.0
)
# The import tables list "address hint name" under each DLL.
imports=$(awk '/^The Import Tables/ {on = 1; next} /^(The |PE File)/ {on = 0}
  on && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ {print $3}' <<<"$dump")
[ -n "$imports" ] || fail "no imported function found"
need=5.2 newest="(none newer than 5.2)"
newer() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 > b + 0) }'; }
for f in $imports; do
  v=${since[$f]:-}
  if [ -n "$v" ] && newer "$v" "$need"; then need=$v newest=$f; fi
done
os=$(awk '/^MajorOSystemVersion/ {a=$2} /^MinorOSystemVersion/ {b=$2} END {print a "." b}' <<<"$dump")
sub=$(awk '/^MajorSubsystemVersion/ {a=$2} /^MinorSubsystemVersion/ {b=$2} END {print a "." b}' <<<"$dump")
for field in "OS $os" "subsystem $sub"; do
  if [ "${field#* }" = "$need" ]; then
    pass
  else
    fail "the header's ${field% *} version is ${field#* }, the imports need $need ($newest)"
  fi
done
echo "minimum Windows version $os, subsystem $sub; the newest import is $newest ($need)"
summary
