# shellcheck shell=bash
# What every test script needs. Source it first thing (after `set -u`):
#
#   . "$(dirname "$0")/../lib.sh"
#
# and it gives:
#   root                the repository's top directory, absolute
#   work                a fresh temporary directory, removed when the script
#                       exits
#   at_exit COMMAND     runs the text COMMAND on exit, before work is
#                       removed; several run in the order given
#   abspath PATH        PATH made absolute (runs happen in other directories)
#   skip REASON         the script cannot run here: "SKIP: REASON", exit 77;
#                       under CI=true a failure instead, exit 1
#   need_root           skip unless running as root
#   need_tool TOOL...   skip unless every TOOL is installed
#   utf8_locale         prints the name of a UTF-8 locale of this machine,
#                       or nothing when it has none
#   pass                one check passed
#   fail MESSAGE        one check failed: prints "FAIL: MESSAGE"
#   verdict LABEL WHY   pass when WHY is empty, else fail "LABEL: WHY"
#                       (WHY may begin with "; ", which is dropped)
#   summary             prints "N passed, M failed" and exits: 0 when none
#                       failed, 1 otherwise
#
# Checks can also be counted by case: between `case_begin NAME` and
# `case_end` they count once, pass does nothing, and fail prints
# "FAIL NAME: MESSAGE" and fails the case. `case_skip REASON` ends a case
# that cannot run here: "SKIP NAME: REASON" and not counted, or under
# CI=true a failed case.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

abspath() { (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }

skip() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: $* (CI=true: a test that cannot run fails)"
    exit 1
  fi
  echo "SKIP: $*"
  exit 77
}

need_root() { [ "$(id -u)" -eq 0 ] || skip "needs root"; }

need_tool() {
  local t
  for t in "$@"; do command -v "$t" >/dev/null 2>&1 || skip "$t not found"; done
}

utf8_locale() {
  local l
  for l in C.UTF-8 en_US.UTF-8; do
    if [ "$(LC_ALL=$l locale charmap 2>/dev/null)" = UTF-8 ]; then
      echo "$l"
      return
    fi
  done
}

work=$(mktemp -d "${TMPDIR:-/tmp}/plexar-$(basename "$0" .sh).XXXXXX") || {
  echo "FAIL: no temporary directory"
  exit 1
}
exit_hooks=()
at_exit() { exit_hooks+=("$1"); }
run_exit_hooks() {
  local h
  for h in "${exit_hooks[@]}"; do eval "$h" || true; done
  rm -rf "$work"
}
trap run_exit_hooks EXIT

passed=0
failed=0
case_name=
case_bad=0

pass() { [ -n "$case_name" ] || passed=$((passed + 1)); }

fail() {
  if [ -n "$case_name" ]; then
    echo "FAIL $case_name: $*"
    case_bad=1
  else
    echo "FAIL: $*"
    failed=$((failed + 1))
  fi
}

verdict() {  # verdict LABEL WHY
  if [ -z "$2" ]; then pass; else fail "$1: ${2#; }"; fi
}

case_begin() { case_name=$1 case_bad=0; }

case_end() {
  if [ "$case_bad" = 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  case_name='' case_bad=0
}

case_skip() {
  if [ "${CI:-}" = true ]; then
    fail "$* (CI=true: a case that cannot run fails)"
    case_end
    return
  fi
  echo "SKIP $case_name: $*"
  case_name='' case_bad=0
}

summary() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ] && exit 0
  exit 1
}
