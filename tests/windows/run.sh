#!/usr/bin/env bash
# Builds plexar.exe with MinGW-w64 in build-win and runs the whole CTest
# suite against it under Wine: the unit tests, every end-to-end case, and
# the tests that hold the Windows build against the Linux one.
#
#   tests/windows/run.sh [LINUX_BUILD_DIR [CTEST_ARG...]]
#
# LINUX_BUILD_DIR (default build) holds the Linux plexar and the test
# programs that the cross-build tests compare with. CTEST_ARGs go to ctest:
# -R win.held_files runs that test alone. Without the toolchain or
# Wine the script prints one SKIP line and exits 77; under CI=true that is a
# failure (exit 1) instead.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
linux_build=$(cd "${1:-$root/build}" 2>/dev/null && pwd || true)
[ $# -gt 0 ] && shift
cd "$root"
build=${PLEXAR_WIN_BUILD:-build-win}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

need_tool x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump wine wineboot wineserver

# One fresh Wine prefix for the whole run, made before any test starts a
# Windows program: the first start takes seconds, and wine's service
# processes must not inherit the pipes of a test.
export WINEPREFIX=$work/wine
export WINEDEBUG=-all
# A crash must end with its exception's code, never wait in a debugger.
export WINEDLLOVERRIDES="winedbg.exe=d"
unset DISPLAY
wine_cleanup() {
  if [ -n "${prefix:-}" ]; then wait "$prefix" || true; fi
  wineserver -k >/dev/null 2>&1 || true
  # The server's socket directory is named after the prefix's device and
  # inode; it would stay behind in /tmp.
  local id
  if id=$(stat -c '%D' "$WINEPREFIX" 2>/dev/null)-$(printf '%x' "$(stat -c '%i' "$WINEPREFIX" 2>/dev/null)"); then
    for d in /tmp/wine-*/server-"$id"; do
      [ -d "$d" ] && rm -rf "$d" && rmdir "$(dirname "$d")" 2>/dev/null
    done
  fi
}
at_exit wine_cleanup

# The unit tests are listed under Wine when ctest starts, not at the link,
# so that the build runs no Windows program at all. Every option the suite
# needs is set here, not taken from a tree configured before (the build
# guide configures build-win without the tests): the Release build, which
# is the one shipped, with the tests.
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DPLEXAR_TESTS=ON -DPLEXAR_SWEEPS=OFF -DPLEXAR_LIBFUZZER=OFF \
  -DPLEXAR_LINUX_BUILD="$linux_build" \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null

# The prefix is made while the compiler works; wineboot returns before the
# prefix is complete, so wait for it.
(wineboot -i && wineserver -w) </dev/null >/dev/null 2>&1 &
prefix=$!
cmake --build "$build" -j "$jobs"
wait "$prefix"
# A persistent server, and wine's services started with stdio on /dev/null,
# right before the tests keep it busy.
wineserver -p30 </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1
# The release zip is made and checked by the test win.package.
# A suite that ran no test fails.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" "$@"
zips=("$build"/plexar-*-win64.zip)
if [ -f "${zips[0]}" ]; then echo "package: ${zips[0]}"; fi
