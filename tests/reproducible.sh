#!/usr/bin/env bash
# One source builds to the same program and the same release package, byte
# for byte, wherever it lies and whenever, in whatever time zone and under
# whatever umask it is built: so a package can be checked against the
# source. The source is copied to two directories of different depths, each
# is configured and built, and the results are compared.
#
#   reproducible.sh CMAKE SOURCE BUILD_TYPE [TOOLCHAIN_FILE]
#
# With TOOLCHAIN_FILE (the one of the source, cmake/...) the trees are
# Windows trees, the program plexar.exe and the package the zip; without
# it, Linux trees, plexar and the tar.gz.
set -u
. "$(dirname "$0")/lib.sh"
cmake=$1 src=$2 type=$3 toolchain=${4:-}
conf=(-DCMAKE_BUILD_TYPE="$type" -DPLEXAR_TESTS=OFF)
if [ -n "$toolchain" ]; then
  need_tool x86_64-w64-mingw32-g++-posix zip git
  program=plexar.exe package=plexar-*-win64.zip
else
  need_tool tar gzip git
  program=plexar package=plexar-*-linux-*.tar.gz
fi
jobs=$(nproc 2>/dev/null || echo 2)
unset SOURCE_DATE_EPOCH

# build DIR ENV...: copies the source into DIR/src and builds the package
# in DIR/build, with the environment words given.
build() {
  local dir=$1 tc=()
  shift
  mkdir -p "$dir/src"
  # The sources as a checkout holds them: the files git knows, as they are
  # in the work tree (build trees and anything else beside them left out).
  (cd "$src" && git ls-files -z | tar --null -T - -cf -) | tar -C "$dir/src" -xf - ||
    return 1
  [ -n "$toolchain" ] && tc=(-DCMAKE_TOOLCHAIN_FILE="$dir/src/${toolchain#"$src"/}")
  env "$@" "$cmake" -S "$dir/src" -B "$dir/build" "${conf[@]}" "${tc[@]}" >"$dir/log" 2>&1 &&
    env "$@" "$cmake" --build "$dir/build" -j "$jobs" --target package >>"$dir/log" 2>&1
}
a=$work/a
b=$work/b/a/longer/path
build "$a" TZ=UTC || { fail "the first build failed:"; tail -20 "$a/log"; summary; }
sleep 1  # a second later: any time stamp would differ
(umask 077 && build "$b" TZ=Asia/Tokyo) || { fail "the second build failed:"; tail -20 "$b/log"; summary; }

for f in $program $package; do
  one=$(cd "$a/build" && ls $f)
  if cmp "$a/build/$one" "$b/build/$one"; then pass; else fail "$one differs between the two builds"; fi
done
# No path of either tree is left in the program, debug information included.
for dir in "$a" "$b"; do
  if LC_ALL=C grep -qaF "$dir" "$dir/build/$program"; then
    fail "$dir/build/$program names its own tree"
  else
    pass
  fi
done
summary
