#!/usr/bin/env bash
# The cross-build differential test: generated exchange files with random
# command lines go through the Linux plexar and plexar.exe; every output
# byte (jwc_temp.txt, temp.txt, stdout, stderr but for the system's words
# for a failure's cause), the exit status and the files left behind must be
# the same.
#
#   differential.sh LINUX_BUILD PLEXAR_EXE [EMULATOR...]
#
# PLEXAR_DIFF_CASES (default 400) and PLEXAR_DIFF_SEED (default 1) choose the
# cases; a case that differs is kept in differential-failures/ here.
set -u
. "$(dirname "$0")/../lib.sh"
linux_build=$(cd "$1" 2>/dev/null && pwd)
exe=$(abspath "$2")
shift 2
gen=$linux_build/tests/windows/plexar_gen
linux=$linux_build/plexar
[ -x "$gen" ] && [ -x "$linux" ] || skip "no Linux build to compare with (tests/windows/run.sh sets it)"
cases=${PLEXAR_DIFF_CASES:-400}
seed=${PLEXAR_DIFF_SEED:-1}
jobs=$(nproc 2>/dev/null || echo 2)
kept=$(pwd)/differential-failures
rm -rf "$kept"

# windows_run DIR ARGS...: plexar.exe in DIR/windows, its output and status
# beside it.
windows_run() {
  local d=$1
  shift
  (cd "$d/windows" && "${EMU[@]}" "$EXE" "$@" >../windows.stdout 2>../windows.stderr </dev/null)
  echo $? >"$d/windows.status"
}

# one_case SEED: prints "ok STATUS" or the differences
one_case() {
  local s=$1 d=$work/$1 side
  mkdir -p "$d/gen" "$d/linux" "$d/windows"
  "$gen" "$s" "$d/gen" || { echo "seed $s: the generator failed"; return; }
  local args=()
  mapfile -t args <"$d/gen/args"
  for side in linux windows; do
    [ -f "$d/gen/jwc_temp.txt" ] && cp "$d/gen/jwc_temp.txt" "$d/$side/"
  done
  (cd "$d/linux" && "$linux" "${args[@]}" >../linux.stdout 2>../linux.stderr </dev/null)
  echo $? >"$d/linux.status"
  windows_run "$d" "${args[@]}"
  # plexar.exe writes its title before anything else, so a run that wrote
  # nothing at all, where the Linux build wrote something, never ran: now
  # and then, on a loaded machine, Wine fails to start a program without a
  # word. Such a run is made once more, and said so.
  if [ ! -s "$d/windows.stdout" ] && [ -s "$d/linux.stdout" ]; then
    echo "note: seed $s: plexar.exe wrote nothing (status $(cat "$d/windows.status")); run once more" >&2
    rm -rf "$d/windows"
    mkdir "$d/windows"
    [ -f "$d/gen/jwc_temp.txt" ] && cp "$d/gen/jwc_temp.txt" "$d/windows/"
    windows_run "$d" "${args[@]}"
  fi
  local bad=""
  for f in status stdout; do
    cmp -s "$d/linux.$f" "$d/windows.$f" || bad="$bad $f"
  done
  # The line that names a failure's cause ends with the system's own words
  # for it, which differ between the systems; the file and the operation
  # before them may not.
  local cut='/^plexar: /s/: [^:;]*\(;\|$\)/: REASON\1/'
  cmp -s <(sed "$cut" "$d/linux.stderr") <(sed "$cut" "$d/windows.stderr") || bad="$bad stderr"
  [ "$(cd "$d/linux" && ls -A)" = "$(cd "$d/windows" && ls -A)" ] || bad="$bad files-left"
  for f in jwc_temp.txt temp.txt; do
    if [ -f "$d/linux/$f" ] && ! cmp -s "$d/linux/$f" "$d/windows/$f"; then bad="$bad $f"; fi
  done
  if [ -n "$bad" ]; then
    echo "seed $s differs in:$bad"
    mkdir -p "$KEPT" && cp -r "$d" "$KEPT/"
  else
    echo "ok $(cat "$d/linux.status")"
  fi
  rm -rf "$d"
}
export -f one_case windows_run
export work gen linux
export EXE=$exe KEPT=$kept
# An array cannot be exported; the emulator is a word list without spaces.
emu_words="$*"
export emu_words

seq "$seed" $((seed + cases - 1)) |
  xargs -P "$jobs" -n 1 bash -c 'EMU=($emu_words); one_case "$1"' _ >"$work/results"

# The texts printed before the run starts: usage and version, in English,
# in an empty directory. The usage ends with the platform's own exit
# statuses (package.sh checks those); the rest is the same.
for flag in '/?' -h --help --version; do
  d=$work/flag
  rm -rf "$d" && mkdir -p "$d/linux" "$d/windows"
  (cd "$d/linux" && LC_ALL=C LANG=C "$linux" "$flag" >../linux.stdout 2>../linux.stderr </dev/null)
  echo $? >"$d/linux.status"
  (cd "$d/windows" && LC_ALL=C LANG=C "$@" "$exe" "$flag" >../windows.stdout 2>../windows.stderr </dev/null)
  echo $? >"$d/windows.status"
  if [ "$flag" != --version ]; then
    for side in linux windows; do
      sed -i '/^Exit \(status\|codes\):/,$d' "$d/$side.stdout"
    done
  fi
  bad=""
  for f in status stdout stderr; do
    cmp -s "$d/linux.$f" "$d/windows.$f" || bad="$bad $f"
  done
  if [ -z "$bad" ]; then pass; else fail "plexar $flag differs in:$bad"; fi
done

while read -r first rest; do
  if [ "$first" = ok ]; then pass; else fail "$first $rest"; fi
done <"$work/results"
echo "exit statuses of the cases: $(awk '$1 == "ok" {n[$2]++} END {for (s in n) printf "%s:%d ", s, n[s]}' "$work/results")"
[ "$((passed + failed))" -eq "$((cases + 4))" ] || fail "only $((passed + failed - 4)) of $cases cases ran"
summary
