# The fault tests' own helpers, on top of tests/lib.sh (which this sources);
# plexar runs through its run_in, with the command in the array cmd:
#   sanitized BINARY    true when BINARY carries the address sanitizer
#   use_sample          the README's sample as the host's file: sets host,
#                       args and result
#   make_host FILE BYTES
#                       a host file of about BYTES bytes that can be run
#                       over again
#   long_lines_host FILE
#                       a host file whose rests of line grow to 64 KiB
#   reference HOST RESULT ARGS...
#                       the result of a clean run, into RESULT
#   traced SYSCALL:WHEN ACTION [CALLS]
#                       plexar ($plexar with $args, in $d) held for 1 s
#                       at a system call while ACTION runs
#   file_mode FILE      FILE's permission bits, in octal
#   promise_holds LABEL DIR HOST RESULT [MODE]
#                       whether a run kept the promise below
#   survived_alloc_fault DIR HOST RESULT
#                       prints why a run whose allocation failed did not
#                       end as it may
#
# The promise: afterwards jwc_temp.txt is either byte-identical to the host's
# file or the complete result, and the exit status says which:
#   0    the result is in place; no temp.txt
#   2    the result is in place, but the directory could not be synced
#   1    jwc_temp.txt is the host's; no temp.txt (a floating-point fault
#        alone may leave temp.txt as far as it was written)
#   255  the replacement failed: jwc_temp.txt is the host's; temp.txt, if
#        it remains, holds the complete result

. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

# True when the binary carries the address sanitizer.
sanitized() { grep -qa __asan_init "$1"; }

# The README's sample as the host's file: sets host, args (its options) and
# result, the complete result made by a reference run.
use_sample() {
  host=$root/examples/jwc_temp.txt
  mapfile -t args <"$root/examples/args"
  result=$work/result
  reference "$host" "$result" "${args[@]}"
}

# A host file of about BYTES bytes: the sample's header behind a first line
# of its own (so that a result can be run over again), then its body
# repeated.
make_host() {  # make_host FILE BYTES
  host_file "$1" "$2" \
    $'plexar fault fixture\r\nhs 1 1 2 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0 ly1 lt1 lc2\r\nhp1 0 0\r\nhp2 100 0\r\n#\r\n' \
    $'10 10 20 10\r\nci 5 5 2.5\r\nlg2\r\n0 0 0 5\r\nch 0 20 Label \x82\xa0\x82\xa2\r\nlg0\r\n1.5e1 -2.25 3 4\r\n'
}

# A host file whose positioned records carry rests of line of 1 to 64 KiB,
# so that the line buffer grows several times.
long_lines_host() {  # long_lines_host FILE
  local k
  {
    printf 'plexar allocation fixture\r\nhs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0 ly1 lt1 lc2\r\n#\r\n'
    for k in 1 4 16 64; do
      printf 'ch 0 0 '
      head -c $((k * 1024)) /dev/zero | tr '\0' 'A'
      printf '\r\n10 10 20 10\r\n'
    done
  } >"$1"
}

# The result of a clean run on HOST with ARGS, into RESULT.
reference() {  # reference HOST RESULT ARGS...
  local host=$1 result=$2 d=$work/.ref
  shift 2
  fresh_dir "$d" "$host"
  run_in "$d" "$@"
  if [ "$status" -ne 0 ] || [ -e "$d/temp.txt" ]; then
    echo "reference run failed with status $status: $(cat "$d.out" "$d.err" | tail -c 200)"
    exit 1
  fi
  cp "$d/jwc_temp.txt" "$result"
  rm -rf "$d" "$d.out" "$d.err"
}

# traced SYSCALL:WHEN ACTION [CALLS]: plexar ($plexar with the options in
# the array args) in $d, held for 1 s when it enters the WHEN-th call of
# SYSCALL; ACTION runs once strace has written that call's beginning, that
# is while plexar is held there, and status is then the run's. Given CALLS,
# strace follows every thread, each of which counts its own calls, and
# ACTION runs once the threads have begun CALLS calls in all.
traced() {
  local at=$1 action=$2 calls=${3:-} i
  local call=${at%%:*} when=${at#*:}
  local follow= seen="^$call(" reach=$when
  if [ -n "$calls" ]; then
    follow=-f seen="^[0-9][0-9]* *$call(" reach=$calls
  fi
  rm -f "$work/held"
  (cd "$d" && exec strace $follow -qq -o "$work/held" -e trace="$call" \
    -e inject="$call:delay_enter=1000000:when=$when" \
    "$plexar" "${args[@]}" >"$d.out" 2>"$d.err" </dev/null) &
  local pid=$!
  for i in $(seq 2000); do
    [ "$(grep -c "$seen" "$work/held" 2>/dev/null)" -ge "$reach" ] && break
    sleep 0.005
  done
  [ "$(grep -c "$seen" "$work/held" 2>/dev/null)" -ge "$reach" ] ||
    echo "plexar did not reach $call number $reach in 10 s"
  $action
  wait "$pid"
  status=$?
}

file_mode() { stat -c %a "$1"; }

# Checks the promise after a run in DIR that ended with $status, for the host
# file HOST and the complete result RESULT (and, given MODE, the host's
# permission bits on a replaced file); LABEL names the run in messages.
# Prints nothing and returns 0 when it holds.
promise_holds() {  # promise_holds LABEL DIR HOST RESULT [MODE]
  local label=$1 dir=$2 host=$3 result=$4 mode=${5:-} why=
  case $status in
    0 | 2)
      cmp -s "$dir/jwc_temp.txt" "$result" || why="status $status but jwc_temp.txt is not the result"
      [ -e "$dir/temp.txt" ] && why="$why; temp.txt left behind"
      if [ -n "$mode" ] && [ -e "$dir/jwc_temp.txt" ] && [ "$(file_mode "$dir/jwc_temp.txt")" != "$mode" ]; then
        why="$why; mode $(file_mode "$dir/jwc_temp.txt"), the host's was $mode"
      fi
      ;;
    1)
      cmp -s "$dir/jwc_temp.txt" "$host" || why="status 1 but jwc_temp.txt is not the host's"
      if [ -e "$dir/temp.txt" ] && ! grep -q '^Floating point error' "$dir.err"; then
        why="$why; temp.txt left behind"
      fi
      ;;
    255)
      cmp -s "$dir/jwc_temp.txt" "$host" || why="status 255 but jwc_temp.txt is not the host's"
      if [ -e "$dir/temp.txt" ] && ! cmp -s "$dir/temp.txt" "$result"; then
        why="$why; temp.txt is not the complete result"
      fi
      ;;
    *)
      why="status $status (a crash or a kill)"
      ;;
  esac
  if [ -n "$why" ]; then
    echo "FAIL: $label: $why"
    head -c 300 "$dir.err"
    return 1
  fi
  return 0
}

# Why the run in DIR, one of whose allocations failed, did not end as it
# must: with the result RESULT in place and status 0, or with "Out of
# memory", status 1 and the host's file HOST as it was; no temp.txt either
# way, and nothing on standard error. Each reason after "; ", nothing when
# it did.
survived_alloc_fault() {  # survived_alloc_fault DIR HOST RESULT
  local dir=$1
  case $status in
    0)
      cmp -s "$dir/jwc_temp.txt" "$3" || printf '; status 0 but jwc_temp.txt is not the result'
      [ -e "$dir/temp.txt" ] && printf '; temp.txt left behind'
      ;;
    1)
      grep -aq 'Out of memory' "$dir.out" ||
        printf '; status 1 without "Out of memory": %s' "$(tail -c 80 "$dir.out")"
      cmp -s "$dir/jwc_temp.txt" "$2" || printf "; jwc_temp.txt is not the host's"
      [ -e "$dir/temp.txt" ] && printf '; temp.txt left behind'
      ;;
    *) printf '; status %s (a crash?)' "$status" ;;
  esac
  # The address sanitizer says so when it lets an allocation fail.
  sed -i '/AddressSanitizer failed to allocate/d; /^$/d' "$dir.err"
  [ -s "$dir.err" ] && printf '; stderr: %s' "$(head -c 300 "$dir.err")"
  return 0
}
