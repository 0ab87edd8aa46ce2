#!/usr/bin/env bash
# Line coverage of the program's modules by the committed fuzz corpus: runs
# the corpus and the regression inputs of every target through its replay
# program, built with clang's source-based coverage (make fuzz-coverage),
# and reports each file of src/exchange, src/grid and src/run, with the
# total of the first two. The lines no input reaches are listed in
# BUILD_DIR/fuzz/uncovered.txt.
#
#   coverage.sh BUILD_DIR
set -u
. "$(dirname "$0")/../tests/lib.sh"
need_tool llvm-profdata llvm-cov
build=$(cd "$1" && pwd)
src=$root/fuzz
out=$build/fuzz
rm -f "$out"/*.profraw
objects=()
for t in reader run options; do
  inputs=("$src/corpus/$t")
  if [ -d "$src/regressions/$t" ]; then inputs+=("$src/regressions/$t"); fi
  if LLVM_PROFILE_FILE="$out/$t.profraw" "$out/${t}_replay" "${inputs[@]}" >"$out/$t.replay.log" 2>&1; then
    pass
  else
    fail "$t replay:"
    tail -n 20 "$out/$t.replay.log"
  fi
  objects+=(-object "$out/${t}_replay")
done
objects=("${objects[@]:1}")  # the first binary is named without -object
llvm-profdata merge -sparse -o "$out/corpus.profdata" "$out"/*.profraw || fail "llvm-profdata"
# The numerics the program computes but the exchange files never reach
# through a run (the sweep and benchmark mains) are not part of it.
modules=("$root/src/exchange" "$root/src/grid" "$root/src/run")
ignore='((_test|_sweep|_bench|_gen|_testing)\.(cc|h)|process_posix\.cc|process_win32\.cc)$'
report() {
  llvm-cov report "${objects[@]}" -instr-profile="$out/corpus.profdata" \
    -ignore-filename-regex="$ignore" "$@"
}
report "${modules[@]}" >"$out/coverage.txt" || fail "llvm-cov report"
cat "$out/coverage.txt"
echo "src/exchange and src/grid together:"
report "${modules[0]}" "${modules[1]}" | tail -n 1
llvm-cov show "${objects[@]}" -instr-profile="$out/corpus.profdata" -ignore-filename-regex="$ignore" \
  "${modules[@]}" >"$out/coverage.show" || fail "llvm-cov show"
awk '/^\/.*:$/ { file = $0 } /^ *[0-9]+\| *0\|/ { print file " " $0 }' "$out/coverage.show" \
  >"$out/uncovered.txt"
# The same by the line view, where each line of a header counts once.
awk '/^\/.*:$/ { file = $0 }
     file ~ /src\/(exchange|grid)\// && /^ *[0-9]+\| *[0-9.]+[kMG]?\|/ { n++ }
     file ~ /src\/(exchange|grid)\// && /^ *[0-9]+\| *0\|/ { z++ }
     END { printf "src/exchange and src/grid, line view: %d lines run, %d of them never\n", n, z }' \
  "$out/coverage.show"
echo "never run: $(wc -l <"$out/uncovered.txt") lines of the three modules, listed in $out/uncovered.txt"
summary
