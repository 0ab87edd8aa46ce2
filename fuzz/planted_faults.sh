#!/usr/bin/env bash
# Shows that a replay of the committed run corpus catches faults in the
# copies that keep every promise about files and statuses: in a copy of the
# source tree, each fault below is planted in turn, run_replay is built,
# and its replay of fuzz/corpus/run and fuzz/regressions/run must fail on
# the model of the copy job (copy_model.h). The replay of the tree as it is
# must pass first. The copy and its build are BUILD_DIR (build-plants).
#
#   planted_faults.sh [BUILD_DIR]
#
# Each fault is planted by a statement put at the head of a function of the
# copy output, found by a pattern (a perl regular expression) that must
# match exactly once. When the code has moved or a function has been
# renamed, the script says which fault no longer applies: point its file and
# pattern at the function that now does that work, and keep the fault the
# same.
set -u
. "$(dirname "$0")/../tests/lib.sh"
need_tool perl cmake
dir=$(abspath "${1:-$root/build-plants}")

# name | file | pattern | the statement put behind it
plants=(
  'the printed y taken from x|src/exchange/writer.h|\bvoid wr_segment\(Writer\* w, double x1, double y1, double x2, double y2\) \{| y1 = x1; y2 = x2;'
  'the last cell of every row dropped|src/grid/copies.cc|\bStatus write_copies\(const BodyRecord\* rec, int32_t m, int32_t n, Writer\* w, Cell\* at\) \{| n -= 1;'
  'y2 off by one|src/exchange/writer.h|\bvoid wr_segment\(Writer\* w, double x1, double y1, double x2, double y2\) \{| y2 += 1;'
)

# The tree as it is, committed or not, without its builds; every file newer
# than what an earlier run built from it.
tree=$dir/src
rm -rf "$tree"
mkdir -p "$tree"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xmf - -C "$tree" ||
  { fail "copying the tree"; summary; }
build=$dir/build
cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLEXAR_TESTS=OFF >"$dir/cmake.log" 2>&1 ||
  { fail "cmake: see $dir/cmake.log"; summary; }

# Builds run_replay and replays the corpus; the log in $dir/$1.log.
replay() {
  if ! cmake --build "$build" -j "${JOBS:-2}" --target run_replay >"$dir/$1.log" 2>&1; then
    echo build failed >>"$dir/$1.log"
    return 2
  fi
  # In a shell of its own, whose word on the abort goes into the log too.
  ("$build/fuzz/run_replay" "${inputs[@]}"; exit $?) >>"$dir/$1.log" 2>&1
}
inputs=("$tree/fuzz/corpus/run")
if [ -d "$tree/fuzz/regressions/run" ]; then inputs+=("$tree/fuzz/regressions/run"); fi


if replay clean; then pass; else fail "the replay of the tree as it is: see $dir/clean.log"; fi
for p in "${plants[@]}"; do
  IFS='|' read -r name file pattern statement <<<"$p"
  cp "$tree/$file" "$dir/saved"
  n=$(PAT=$pattern perl -0ne 'my $n = () = /$ENV{PAT}/g; print $n' "$tree/$file")
  if [ "$n" != 1 ]; then
    fail "$name: the pattern matches $n times in $file (once is needed): update it in $0"
    continue
  fi
  PAT=$pattern ADD=$statement perl -0pi -e 's/($ENV{PAT})/$1$ENV{ADD}/' "$tree/$file"
  replay planted
  st=$?
  if [ $st -eq 2 ]; then
    fail "$name: the planted tree does not build: see $dir/planted.log"
  elif [ $st -eq 0 ]; then
    fail "$name: the replay passed"
  elif ! grep -q "is not the model's" "$dir/planted.log"; then
    fail "$name: the replay failed, but not on the model: see $dir/planted.log"
  else
    echo "caught: $name ($(grep -m1 '^run fuzz: ' "$dir/planted.log" | sed 's/^run fuzz: //'))"
    pass
  fi
  cp "$dir/saved" "$tree/$file"
done
summary
