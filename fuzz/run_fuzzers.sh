#!/usr/bin/env bash
# Runs the libFuzzer targets of a build made with PLEXAR_LIBFUZZER for a
# while, one after another: those named, or every one of fuzz/targets.
# Each fuzzes a scratch corpus, BUILD_DIR/fuzz/TARGET.corpus, made afresh
# from a copy of its committed corpus and regression inputs; nothing is
# written into fuzz/. Any crash, leak, sanitizer report, timeout or outcome
# that breaks a target's checks fails it; the input is kept beside the build
# as fuzz/TARGET-crash-... (or leak-, timeout-, oom-): fix the fault, then
# commit the input to fuzz/regressions/TARGET/, where CTest replays it.
# Each target's log is fuzz/TARGET.log; the last stats line gives its
# executions per second.
#
#   run_fuzzers.sh BUILD_DIR [SECONDS [TARGET...]]
set -u
. "$(dirname "$0")/../tests/lib.sh"
build=$(cd "$1" && pwd)
secs=${2:-60}
src=$root/fuzz
all=$(grep -o '^[a-z_]*' "$src/targets" | grep .)
if [ $# -gt 2 ]; then targets=("${@:3}"); else mapfile -t targets <<<"$all"; fi

# One after another: side by side, on a machine shared with other work, each
# ran at half the speed or less.
for t in "${targets[@]}"; do
  # Its dictionary and its longest input, from fuzz/targets.
  if ! read -r _ dict max_len < <(grep "^$t " "$src/targets"); then
    fail "$t: no such target in fuzz/targets"
    continue
  fi
  corpus=$build/fuzz/$t.corpus
  rm -rf "$corpus"
  mkdir "$corpus"
  cp "$src/corpus/$t"/* "$corpus/"
  if [ -d "$src/regressions/$t" ]; then cp "$src/regressions/$t"/* "$corpus/"; fi
  "$build/fuzz/${t}_fuzz" -max_total_time="$secs" -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz/$t-" \
    -dict="$src/$dict" -max_len="$max_len" "$corpus" >"$build/fuzz/$t.log" 2>&1
  st=$?
  grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$build/fuzz/$t.log" | tail -n 1 | sed "s/^/$t: /"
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
done
summary
