#!/usr/bin/env bash
# Runs plexar on one end-to-end case in a fresh temporary directory and
# compares every result byte for byte.
#
#   run_case.sh [--pipe] CASE_DIR [EMULATOR...] PLEXAR
#
# Standard output goes into a file, or with --pipe through a pipe.
#
# CASE_DIR holds:
#   args                 the command-line arguments, one per line (optional)
#   jwc_temp.txt         the host's file (optional: absent means no file)
#   expect.jwc_temp.txt  jwc_temp.txt after the run (absent: unchanged)
#   expect.temp.txt      temp.txt after the run (absent: must not exist)
#   expect.stdout        standard output (absent: empty)
#   expect.stderr        standard error (absent: empty)
#   expect.stderr.windows  standard error of the Windows program, where the
#                        system's words for a reason differ
#   expect.status        the exit status (absent: 0)
set -u
. "$(dirname "$0")/lib.sh"
pipe=
if [ "${1:-}" = --pipe ]; then
  pipe=1
  shift
fi
case_dir=$(abspath "$1")
shift
command_words "$@"  # the run happens elsewhere: make paths absolute
run=$work/run
mkdir "$run"

args=()
if [ -f "$case_dir/args" ]; then
  while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done <"$case_dir/args"
fi
[ -f "$case_dir/jwc_temp.txt" ] && cp "$case_dir/jwc_temp.txt" "$run/jwc_temp.txt"

if [ -n "$pipe" ]; then
  (cd "$run" && "${cmd[@]}" "${args[@]}" 2>"$work/stderr" </dev/null | cat >"$work/stdout"
   exit "${PIPESTATUS[0]}")
else
  (cd "$run" && "${cmd[@]}" "${args[@]}" >"$work/stdout" 2>"$work/stderr" </dev/null)
fi
status=$?

case_begin "$(basename "$case_dir")"

want=0
[ -f "$case_dir/expect.status" ] && want=$(cat "$case_dir/expect.status")
[ "$status" -eq "$want" ] || fail "exit status $status, expected $want"

windows=
[[ ${cmd[${#cmd[@]}-1]} == *.exe ]] && windows=1
for s in stdout stderr; do
  if [ -n "$windows" ] && [ -f "$case_dir/expect.$s.windows" ]; then
    same "$case_dir/expect.$s.windows" "$work/$s" "$s"
  elif [ -f "$case_dir/expect.$s" ]; then
    same "$case_dir/expect.$s" "$work/$s" "$s"
  elif [ -s "$work/$s" ]; then
    fail "unexpected $s: $(head -c 200 "$work/$s")"
  fi
done

if [ -f "$case_dir/expect.jwc_temp.txt" ]; then
  same "$case_dir/expect.jwc_temp.txt" "$run/jwc_temp.txt" jwc_temp.txt
elif [ -f "$case_dir/jwc_temp.txt" ]; then
  same "$case_dir/jwc_temp.txt" "$run/jwc_temp.txt" "jwc_temp.txt (should be unchanged)"
elif [ -e "$run/jwc_temp.txt" ]; then
  fail "jwc_temp.txt was created"
fi

if [ -f "$case_dir/expect.temp.txt" ]; then
  same "$case_dir/expect.temp.txt" "$run/temp.txt" temp.txt
elif [ -e "$run/temp.txt" ]; then
  fail "temp.txt was left behind"
fi

case_end
summary
