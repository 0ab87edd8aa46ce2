#!/usr/bin/env bash
# Runs every libFuzzer target of a build made with PLEXAR_LIBFUZZER for a
# while, one after another, each starting from a copy of its committed corpus
# and regression inputs. Any crash, leak, sanitizer report, timeout or outcome
# that breaks a target's checks fails it; the input is kept beside the build
# as fuzz/TARGET-crash-... (or leak-, timeout-, oom-): fix the fault, then
# commit the input to fuzz/regressions/TARGET/, where CTest replays it.
# Each target's log is fuzz/TARGET.log; the last stats line gives its
# executions per second.
#
#   run_fuzzers.sh BUILD_DIR [SECONDS]
set -u
. "$(dirname "$0")/../tests/lib.sh"
build=$(cd "$1" && pwd)
secs=${2:-60}
src=$root/fuzz
targets=(reader run options)

# What each target is given: its dictionary and its longest input.
args_for() {
  case $1 in
    reader) echo "-dict=$src/exchange.dict -max_len=1024" ;;
    run) echo "-dict=$src/exchange.dict -max_len=2048" ;;
    options) echo "-dict=$src/options.dict -max_len=256" ;;
  esac
}

# One after another: side by side, on a machine shared with other work, each
# ran at half the speed or less.
for t in "${targets[@]}"; do
  corpus=$work/$t
  mkdir "$corpus"
  cp "$src/corpus/$t"/* "$corpus/"
  if [ -d "$src/regressions/$t" ]; then cp "$src/regressions/$t"/* "$corpus/"; fi
  # shellcheck disable=SC2046
  "$build/fuzz/${t}_fuzz" -max_total_time="$secs" -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz/$t-" \
    $(args_for "$t") "$corpus" >"$build/fuzz/$t.log" 2>&1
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
