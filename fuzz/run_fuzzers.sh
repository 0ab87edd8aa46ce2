#!/usr/bin/env bash
# Runs each libFuzzer target of a build made with PLEXAR_LIBFUZZER for a
# while, starting from a copy of its committed corpus. An input that makes a
# target fail is kept beside the build as TARGET-crash-... : fix the fault,
# then commit the input to fuzz/regressions/TARGET/, where CTest replays it.
#
#   run_fuzzers.sh BUILD_DIR [SECONDS]
set -u
. "$(dirname "$0")/../tests/lib.sh"
build=$(cd "$1" && pwd)
secs=${2:-60}
src=$root/fuzz
for t in reader run; do
  corpus=$work/$t
  mkdir "$corpus"
  cp "$src/corpus/$t"/* "$corpus/"
  [ -d "$src/regressions/$t" ] && cp "$src/regressions/$t"/* "$corpus/"
  # Long enough inputs to cross the reader's buffer themselves now and then.
  "$build/fuzz/${t}_fuzz" -max_total_time="$secs" -max_len=20000 -timeout=20 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$build/fuzz/$t-" \
    "$corpus" >"$build/fuzz/$t.log" 2>&1
  st=$?
  grep -E '^stat::number_of_executed_units|^Done' "$build/fuzz/$t.log" | sed "s/^/$t: /"
  units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz/$t.log")
  if [ "$st" -eq 0 ] && [ "${units:-0}" -gt 0 ]; then
    pass
  elif [ "$st" -eq 0 ]; then
    # A target that ran no input has tested nothing.
    fail "$t fuzz target ran no input"
  else
    fail "$t fuzz target, status $st:"
    tail -n 60 "$build/fuzz/$t.log"
  fi
  rm -rf "$corpus"
done
summary
