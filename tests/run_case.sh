#!/usr/bin/env bash
# Runs plexar on one end-to-end case in a fresh temporary directory and
# compares every result byte for byte.
#
#   run_case.sh CASE_DIR [EMULATOR...] PLEXAR
#
# CASE_DIR holds:
#   args                 the command-line arguments, one per line (optional)
#   jwc_temp.txt         the host's file (optional: absent means no file)
#   expect.jwc_temp.txt  jwc_temp.txt after the run (absent: unchanged)
#   expect.temp.txt      temp.txt after the run (absent: must not exist)
#   expect.stdout        standard output (absent: empty)
#   expect.stderr        standard error (absent: empty)
#   expect.status        the exit status (absent: 0)
set -u
case_dir=$1
shift
cmd=()
for a in "$@"; do  # the run happens elsewhere: make paths absolute
  if [[ $a == */* && -e $a ]]; then a=$(cd "$(dirname "$a")" && pwd)/$(basename "$a"); fi
  cmd+=("$a")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

args=()
if [ -f "$case_dir/args" ]; then
  while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done <"$case_dir/args"
fi
[ -f "$case_dir/jwc_temp.txt" ] && cp "$case_dir/jwc_temp.txt" "$work/jwc_temp.txt"

(cd "$work" && "${cmd[@]}" "${args[@]}" >"$work/.stdout" 2>"$work/.stderr" </dev/null)
status=$?

fail=0
complain() { echo "FAIL $(basename "$case_dir"): $*"; fail=1; }
same() {  # same EXPECTED ACTUAL LABEL
  if ! cmp -s "$1" "$2"; then
    complain "$3 differs"
    diff <(od -c "$1") <(od -c "$2") | head -20
  fi
}

want=0
[ -f "$case_dir/expect.status" ] && want=$(cat "$case_dir/expect.status")
[ "$status" -eq "$want" ] || complain "exit status $status, expected $want"

for s in stdout stderr; do
  if [ -f "$case_dir/expect.$s" ]; then
    same "$case_dir/expect.$s" "$work/.$s" "$s"
  elif [ -s "$work/.$s" ]; then
    complain "unexpected $s: $(head -c 200 "$work/.$s")"
  fi
done

if [ -f "$case_dir/expect.jwc_temp.txt" ]; then
  same "$case_dir/expect.jwc_temp.txt" "$work/jwc_temp.txt" jwc_temp.txt
elif [ -f "$case_dir/jwc_temp.txt" ]; then
  same "$case_dir/jwc_temp.txt" "$work/jwc_temp.txt" "jwc_temp.txt (should be unchanged)"
elif [ -e "$work/jwc_temp.txt" ]; then
  complain "jwc_temp.txt was created"
fi

if [ -f "$case_dir/expect.temp.txt" ]; then
  same "$case_dir/expect.temp.txt" "$work/temp.txt" temp.txt
elif [ -e "$work/temp.txt" ]; then
  complain "temp.txt was left behind"
fi

exit $fail
