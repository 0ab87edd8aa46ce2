#!/usr/bin/env bash
# The package holds the machine code of a Release build: a tree configured
# as the build guide shows (no build type given) makes the package, and the
# .text section of the program in it is byte for byte that of a tree
# configured with -DCMAKE_BUILD_TYPE=Release, and not that of a
# RelWithDebInfo tree, which refuses to make a package at all. Packages are
# stripped; stripping leaves .text as it is.
#
#   package_code.sh CMAKE SOURCE OBJCOPY [TOOLCHAIN_FILE]
#
# With TOOLCHAIN_FILE the trees are Windows trees and the package is the
# zip; without it, Linux trees and the tar.gz.
set -u
. "$(dirname "$0")/lib.sh"
cmake=$1 src=$2 objcopy=$3 toolchain=${4:-}
jobs=3
conf=(-DPLEXAR_TESTS=OFF)
if [ -n "$toolchain" ]; then
  need_tool zip
  conf+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
  program=plexar.exe
else
  program=plexar
fi

# tree NAME TARGET CMAKE_ARG...: configures $work/NAME and builds TARGET;
# the log in $work/NAME.log.
tree() {
  local name=$1 target=$2
  shift 2
  "$cmake" -S "$src" -B "$work/$name" "${conf[@]}" "$@" >"$work/$name.log" 2>&1 &&
    "$cmake" --build "$work/$name" -j "$jobs" --target "$target" >>"$work/$name.log" 2>&1
}
text() { "$objcopy" -O binary --only-section=.text "$1" "$2"; }

tree guide package || { fail "the package of a tree configured as the guide shows:"; tail -20 "$work/guide.log"; summary; }
tree release plexar -DCMAKE_BUILD_TYPE=Release || { fail "the Release build:"; tail -20 "$work/release.log"; summary; }
tree debinfo plexar -DCMAKE_BUILD_TYPE=RelWithDebInfo || { fail "the RelWithDebInfo build:"; tail -20 "$work/debinfo.log"; summary; }

mkdir "$work/unpacked"
packages=("$work"/guide/plexar-*.zip "$work"/guide/plexar-*.tar.gz)
for p in "${packages[@]}"; do
  [ -f "$p" ] && (cd "$work/unpacked" && "$cmake" -E tar xf "$p")
done
shipped=$(find "$work/unpacked" -type f -name "$program" | head -n 1)
if [ -z "$shipped" ]; then
  fail "no $program in the package: $(ls "$work/guide")"
  summary
fi
echo "package: $(basename "$(dirname "$shipped")")/$program"

text "$shipped" "$work/shipped.text" && text "$work/release/$program" "$work/release.text" &&
  text "$work/debinfo/$program" "$work/debinfo.text" || { fail "$objcopy could not take .text out"; summary; }
if cmp -s "$work/shipped.text" "$work/release.text"; then
  pass
else
  fail "the packaged $program has not the machine code of the Release build"
fi
# Otherwise the comparison above could not tell the builds apart.
if cmp -s "$work/release.text" "$work/debinfo.text"; then
  fail "the Release and the RelWithDebInfo builds have the same machine code"
else
  pass
fi

if "$cmake" --build "$work/debinfo" --target package >"$work/refused.log" 2>&1; then
  fail "a RelWithDebInfo tree made a package"
elif grep -q "packages are made from a Release build" "$work/refused.log"; then
  pass
else
  fail "a RelWithDebInfo tree failed to make a package without saying why: $(tail -3 "$work/refused.log")"
fi
summary
