#!/usr/bin/env bash
# Allocation sweep: through the fault injector, the Nth allocation of the
# process fails (once, or from the Nth on), for N = 1, 2, 3, ... until a
# run completes without the fault firing. Every run must end with the
# result in place and status 0, or with "Out of memory", status 1, the
# host's file intact and no temp.txt; never with a crash. The sample and a
# file of long lines (a rest of line grown on the heap), with standard
# output a file and a terminal (script), where the locale is looked up.
#
#   alloc_sweep.sh FAULTSHIM PLEXAR
set -u
. "$(dirname "$0")/lib.sh"
shim=$(abspath "$1")
plexar=$(abspath "$2")
cmd=("$plexar")
need_tool script
if ! ldd "$plexar" >/dev/null 2>&1; then
  skip "plexar is not dynamically linked, so LD_PRELOAD cannot reach it"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:allocator_may_return_null=1"
# When an allocation inside the C library's setlocale fails, the library
# loses a few bytes of its own on the way out; that is not plexar's.
printf 'leak:_nl_normalize_codeset\n' >"$work/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp:print_suppressions=0"
d=$work/run
log=$work/fault.log

# A file whose positioned records carry rests of line of 1 to 64 KiB, so
# that the line buffer grows several times.
long=$work/long
{
  printf 'plexar allocation fixture\r\nhs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0 ly1 lt1 lc2\r\n#\r\n'
  for k in 1 4 16 64; do
    printf 'ch 0 0 '
    head -c $((k * 1024)) /dev/zero | tr '\0' 'A'
    printf '\r\n10 10 20 10\r\n'
  done
} >"$long"

# sweep LABEL HOST TTY ARGS...: TTY "tty" runs plexar on a terminal.
sweep() {
  local label=$1 host=$2 tty=$3
  shift 3
  local result=$work/result mode n
  reference "$host" "$result" "$@"
  for mode in once always; do
    for ((n = 1; ; n++)); do
      if [ "$n" -gt 2000 ]; then
        fail "$label alloc:N:$mode: still firing at N = $n"
        break
      fi
      rm -rf "$d" "$log"
      mkdir "$d"
      cp "$host" "$d/jwc_temp.txt"
      if [ "$tty" = tty ]; then
        # Only plexar gets the injector, not script or its shell.
        (cd "$d" && exec script -qec "$(printf '%q ' env "LD_PRELOAD=$shim" \
          "PLEXAR_FAULT=alloc:$n:ENOMEM:$mode" "PLEXAR_FAULT_LOG=$log" "$plexar" "$@") 2>'$d.err'" \
          /dev/null >"$d.out" </dev/null)
        status=$?
      else
        LD_PRELOAD=$shim PLEXAR_FAULT=alloc:$n:ENOMEM:$mode PLEXAR_FAULT_LOG=$log run_in "$d" "$@"
      fi
      local fired=
      [ -e "$log" ] && fired=$(tr '\n' ' ' <"$log")
      local why=
      case $status in
        0)
          cmp -s "$d/jwc_temp.txt" "$result" || why="status 0 but jwc_temp.txt is not the result"
          [ -e "$d/temp.txt" ] && why="$why; temp.txt left behind"
          ;;
        1)
          grep -q 'Out of memory' "$d.out" || why="status 1 without \"Out of memory\": $(tail -c 80 "$d.out")"
          cmp -s "$d/jwc_temp.txt" "$host" || why="$why; jwc_temp.txt is not the host's"
          [ -e "$d/temp.txt" ] && why="$why; temp.txt left behind"
          ;;
        *) why="status $status (a crash?)" ;;
      esac
      # The sanitizer says so when it lets an allocation fail.
      sed -i '/AddressSanitizer failed to allocate/d; /^$/d' "$d.err"
      [ -s "$d.err" ] && why="$why; stderr: $(head -c 300 "$d.err")"
      verdict "$label alloc:$n:$mode (${fired:-no fault})" "$why"
      if [ -z "$fired" ]; then
        echo "$label alloc:N:$mode: $((n - 1)) faulted runs"
        break
      fi
    done
  done
}

mapfile -t sample_args <"$root/examples/args"
sweep sample "$root/examples/jwc_temp.txt" file "${sample_args[@]}"
sweep "long lines" "$long" file /x10 /m1
sweep "sample on a terminal" "$root/examples/jwc_temp.txt" tty "${sample_args[@]}"
sweep "long lines on a terminal" "$long" tty /x10 /m1

summary
