#!/usr/bin/env bash
# Runs each libFuzzer target of a build made with PLEXAR_LIBFUZZER for a
# while, starting from a copy of its committed corpus. An input that makes a
# target fail is kept beside the build as TARGET-crash-... : fix the fault,
# then commit the input to fuzz/regressions/TARGET/, where CTest replays it.
#
#   run_fuzzers.sh BUILD_DIR [SECONDS]
set -u
build=$(cd "$1" && pwd)
secs=${2:-60}
src=$(cd "$(dirname "$0")" && pwd)
passed=0
failed=0
for t in reader run; do
  work=$(mktemp -d)
  cp "$src/corpus/$t"/* "$work/"
  [ -d "$src/regressions/$t" ] && cp "$src/regressions/$t"/* "$work/"
  # Long enough inputs to cross the reader's buffer themselves now and then.
  "$build/fuzz/${t}_fuzz" -max_total_time="$secs" -max_len=20000 -timeout=20 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$build/fuzz/$t-" \
    "$work" >"$build/fuzz/$t.log" 2>&1
  st=$?
  grep -E '^stat::number_of_executed_units|^Done' "$build/fuzz/$t.log" | sed "s/^/$t: /"
  if [ "$st" -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $t fuzz target, status $st:"
    tail -n 60 "$build/fuzz/$t.log"
  fi
  rm -rf "$work"
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
