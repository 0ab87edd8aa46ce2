#!/usr/bin/env bash
# Line coverage of the program's modules by the committed fuzz corpus: runs
# the corpus and the regression inputs of every target of fuzz/targets
# through its replay program, built with clang's source-based coverage
# (make fuzz-coverage), and reports each file of every module (each
# directory of src/) with the total of each module, by llvm-cov's count and
# by the line view, where a header's line counts once. The lines no input
# reaches are listed in BUILD_DIR/fuzz/uncovered.txt.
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
for t in $(grep -o '^[a-z_]*' "$src/targets"); do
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
modules=()
for d in "$root"/src/*/; do modules+=("${d%/}"); done
# Not counted: what no run of the program is (the tests, the sweep and
# benchmark mains, the table generator, the test helpers and the files in
# memory that stand in for the system's), and the process set-up, which
# the fuzz targets do not run.
ignore='((_test|_sweep|_bench|_gen|_testing)\.(cc|h)|/memory/[^/]*|process_posix\.cc|process_win32\.cc)$'
report() {
  llvm-cov report "${objects[@]}" -instr-profile="$out/corpus.profdata" \
    -ignore-filename-regex="$ignore" "$@"
}
report "${modules[@]}" >"$out/coverage.txt" || fail "llvm-cov report"
cat "$out/coverage.txt"
echo "Each module's total (regions, functions, lines, branches):"
for m in "${modules[@]}"; do
  printf '%-14s %s\n' "src/${m##*/}" "$(report "$m" 2>/dev/null | tail -n 1 | sed 's/^TOTAL *//')"
done
llvm-cov show "${objects[@]}" -instr-profile="$out/corpus.profdata" -ignore-filename-regex="$ignore" \
  "${modules[@]}" >"$out/coverage.show" || fail "llvm-cov show"
awk '/^\/.*:$/ { file = $0 } /^ *[0-9]+\| *0\|/ { print file " " $0 }' "$out/coverage.show" \
  >"$out/uncovered.txt"
# The same by the line view, where each line of a header counts once.
echo "Each module by the line view:"
awk -v top="$root/src/" '
  /^\/.*:$/ { m = index($0, top) == 1 ? substr($0, length(top) + 1) : ""; sub(/\/.*/, "", m) }
  m != "" && /^ *[0-9]+\| *[0-9.]+[kMGT]?\|/ { n[m]++ }
  m != "" && /^ *[0-9]+\| *0\|/ { z[m]++ }
  END { for (k in n) printf "src/%-10s %5d lines of code, %4d never run: %5.1f %%\n", k, n[k], z[k], 100 * (n[k] - z[k]) / n[k] }' \
  "$out/coverage.show" | sort
echo "never run: $(wc -l <"$out/uncovered.txt") lines, listed in $out/uncovered.txt"
summary
