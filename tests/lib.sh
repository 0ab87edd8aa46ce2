# shellcheck shell=bash
# What every test script needs. Source it first thing (after `set -u`):
#
#   . "$(dirname "$0")/../lib.sh"
#
# and it gives:
#   root                the repository's top directory, absolute
#   work                a fresh temporary directory, removed when the script
#                       exits
#   at_exit COMMAND     runs the text COMMAND on exit, before work is
#                       removed; several run in the order given
#   abspath PATH        PATH made absolute (runs happen in other directories)
#   command_words ARG...
#                       sets the array cmd to the ARGs, each one that names
#                       an existing path (it has a /) made absolute
#   skip REASON         the script cannot run here: "SKIP: REASON", exit 77;
#                       under CI=true a failure instead, exit 1
#   need_root           skip unless running as root
#   need_tool TOOL...   skip unless every TOOL is installed
#   utf8_locale         prints the name of a UTF-8 locale of this machine,
#                       or nothing when it has none
#   pass                one check passed
#   fail MESSAGE        one check failed: prints "FAIL: MESSAGE"
#   verdict LABEL WHY   pass when WHY is empty, else fail "LABEL: WHY"
#                       (WHY may begin with "; ", which is dropped)
#   summary             prints "N passed, M failed" and exits: 0 when none
#                       failed, 1 otherwise
#   same EXPECTED ACTUAL WHAT
#                       fails "WHAT differs", with the bytes that do,
#                       unless the two files are the same
#   now_us              the time in microseconds, for a run's length
#   running PID         true while the process PID runs (a zombie has ended)
#   random_up_to N      a random whole number from 0 to N
#   sleep_us US         sleeps US microseconds
#   wait_until SECONDS COMMAND...
#                       runs COMMAND every 10 ms until it succeeds (true),
#                       for SECONDS at most (false)
#   larger_than FILE BYTES
#                       true when FILE exists and holds more than BYTES
#
# Fixtures and runs. A run in a directory DIR leaves its standard output and
# standard error beside it, in DIR.out and DIR.err, and its exit status in
# status:
#   host_file FILE BYTES HEADER CHUNK
#                       FILE made of the bytes HEADER, then the lines of
#                       CHUNK over and over, whole lines to about BYTES in all
#   fresh_dir DIR HOST  DIR made afresh, holding a copy of the file HOST as
#                       jwc_temp.txt, with nothing of an earlier run in it or
#                       beside it
#   run_in DIR ARGS...  runs the command in the array cmd with ARGS in DIR
#   ends_with FILE TEXT true when FILE ends with the bytes TEXT
#   ended_with DIR STATUS MESSAGE CAUSE
#                       prints why the run in DIR did not end with STATUS,
#                       standard output ending in the line MESSAGE (empty:
#                       no "File not" message at all) and standard error the
#                       line CAUSE alone (empty: nothing); each reason after
#                       "; ", nothing when all hold
#   succeeded DIR RESULT
#                       prints, in the same way, why the run in DIR did not
#                       succeed: status 0, nothing on standard error,
#                       jwc_temp.txt the same as the file RESULT, no temp.txt
#   overlapping_runs DIR SPAN ARGS...
#                       two runs of cmd with ARGS in DIR, the second started
#                       a random 0 to SPAN microseconds (delay) after the
#                       first; their outputs in DIR.a.out, DIR.a.err,
#                       DIR.b.out and DIR.b.err, their statuses in sa and sb;
#                       overlapped is 1 when the first still ran as the
#                       second started, else 0
#
# Checks can also be counted by case: between `case_begin NAME` and
# `case_end` they count once, pass does nothing, and fail prints
# "FAIL NAME: MESSAGE" and fails the case. `case_skip REASON` ends a case
# that cannot run here: "SKIP NAME: REASON" and not counted, or under
# CI=true a failed case.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

abspath() { (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }

command_words() {
  local a
  cmd=()
  for a in "$@"; do
    if [[ $a == */* && -e $a ]]; then a=$(abspath "$a"); fi
    cmd+=("$a")
  done
}

skip() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: $* (CI=true: a test that cannot run fails)"
    exit 1
  fi
  echo "SKIP: $*"
  exit 77
}

need_root() { [ "$(id -u)" -eq 0 ] || skip "needs root"; }

need_tool() {
  local t
  for t in "$@"; do command -v "$t" >/dev/null 2>&1 || skip "$t not found"; done
}

utf8_locale() {
  local l
  for l in C.UTF-8 en_US.UTF-8; do
    if [ "$(LC_ALL=$l locale charmap 2>/dev/null)" = UTF-8 ]; then
      echo "$l"
      return
    fi
  done
}

work=$(mktemp -d "${TMPDIR:-/tmp}/plexar-$(basename "$0" .sh).XXXXXX") || {
  echo "FAIL: no temporary directory"
  exit 1
}
exit_hooks=()
at_exit() { exit_hooks+=("$1"); }
run_exit_hooks() {
  local h
  for h in "${exit_hooks[@]}"; do eval "$h" || true; done
  rm -rf "$work"
}
trap run_exit_hooks EXIT

passed=0
failed=0
case_name=
case_bad=0

pass() { [ -n "$case_name" ] || passed=$((passed + 1)); }

fail() {
  if [ -n "$case_name" ]; then
    echo "FAIL $case_name: $*"
    case_bad=1
  else
    echo "FAIL: $*"
    failed=$((failed + 1))
  fi
}

verdict() {  # verdict LABEL WHY
  if [ -z "$2" ]; then pass; else fail "$1: ${2#; }"; fi
}

case_begin() { case_name=$1 case_bad=0; }

case_end() {
  if [ "$case_bad" = 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  case_name='' case_bad=0
}

case_skip() {
  if [ "${CI:-}" = true ]; then
    fail "$* (CI=true: a case that cannot run fails)"
    case_end
    return
  fi
  echo "SKIP $case_name: $*"
  case_name='' case_bad=0
}

summary() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ] && exit 0
  exit 1
}

same() {  # same EXPECTED ACTUAL WHAT
  if ! cmp -s "$1" "$2"; then
    fail "$3 differs"
    diff <(od -c "$1") <(od -c "$2") | head -20
  fi
}

now_us() { local t; t=$(date +%s%N); echo $((t / 1000)); }

running() { [ -e "/proc/$1" ] && ! grep -q '^[0-9]* (.*) Z' "/proc/$1/stat" 2>/dev/null; }

random_up_to() { echo $(((RANDOM * 32768 + RANDOM) % ($1 + 1))); }

sleep_us() { sleep "$(printf '%d.%06d' $(($1 / 1000000)) $(($1 % 1000000)))"; }

wait_until() {  # wait_until SECONDS COMMAND...
  local n=$(($1 * 100))
  shift
  until "$@"; do
    n=$((n - 1))
    [ "$n" -gt 0 ] || return 1
    sleep 0.01
  done
}

larger_than() { [ -e "$1" ] && [ "$(stat -c %s "$1")" -gt "$2" ]; }

host_file() {  # host_file FILE BYTES HEADER CHUNK
  local file=$1 bytes=$2 chunk=$work/.chunk
  printf '%s' "$3" >"$file"
  printf '%s' "$4" >"$chunk"
  while [ "$(wc -c <"$chunk")" -lt "$bytes" ]; do
    cat "$chunk" "$chunk" >"$chunk.2" && mv "$chunk.2" "$chunk"
  done
  # Cut to the size, then back to the last whole line.
  head -c "$((bytes - $(wc -c <"$file")))" "$chunk" | head -n -1 >>"$file"
  rm -f "$chunk"
}

fresh_dir() {  # fresh_dir DIR HOST
  rm -rf "$1" "$1".*
  mkdir -p "$1"
  cp "$2" "$1/jwc_temp.txt"
}

run_in() {  # run_in DIR ARGS...
  local dir=$1
  shift
  (cd "$dir" && exec "${cmd[@]}" "$@" >"$dir.out" 2>"$dir.err" </dev/null)
  status=$?
}

ends_with() {  # ends_with FILE TEXT
  tail -c "${#2}" "$1" | cmp -s - <(printf %s "$2")
}

ended_with() {  # ended_with DIR STATUS MESSAGE CAUSE
  local dir=$1 want=$2 msg=$3 cause=$4
  [ "$status" -eq "$want" ] || printf '; status %s, expected %s' "$status" "$want"
  if [ -n "$msg" ]; then
    ends_with "$dir.out" "$msg"$'\n' || printf '; stdout does not end with "%s"' "$msg"
  elif grep -aq 'File not' "$dir.out"; then
    printf '; unexpected message %s' "$(grep -ao 'File not [a-z]*' "$dir.out" | head -n 1)"
  fi
  if [ -n "$cause" ]; then
    cmp -s "$dir.err" <(printf '%s\n' "$cause") ||
      printf '; stderr is not "%s" but "%s"' "$cause" "$(head -c 200 "$dir.err")"
  elif [ -s "$dir.err" ]; then
    printf '; stderr: %s' "$(head -c 200 "$dir.err")"
  fi
}

succeeded() {  # succeeded DIR RESULT
  local dir=$1
  if [ "$status" -ne 0 ]; then
    printf '; status %s: %s' "$status" "$(head -c 200 "$dir.err")"
  elif [ -s "$dir.err" ]; then
    printf '; stderr: %s' "$(head -c 200 "$dir.err")"
  fi
  cmp -s "$dir/jwc_temp.txt" "$2" || printf '; jwc_temp.txt is not the result'
  [ -e "$dir/temp.txt" ] && printf '; temp.txt left behind'
  return 0
}

overlapping_runs() {  # overlapping_runs DIR SPAN ARGS...
  local dir=$1 span=$2 a b
  shift 2
  delay=$(random_up_to "$span")
  (cd "$dir" && exec "${cmd[@]}" "$@" >"$dir.a.out" 2>"$dir.a.err" </dev/null) &
  a=$!
  sleep_us "$delay"
  (cd "$dir" && exec "${cmd[@]}" "$@" >"$dir.b.out" 2>"$dir.b.err" </dev/null) &
  b=$!
  overlapped=0
  running "$a" && overlapped=1
  wait "$a"
  sa=$?
  wait "$b"
  sb=$?
}
