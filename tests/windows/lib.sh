# Shared by the Windows test scripts: the skip rule and the tally.
passed=0
failed=0
skip() {  # skip REASON: cannot run here; a failure under CI
  echo "SKIP: $1"
  if [ "${CI:-}" = true ]; then exit 1; fi
  exit 77
}
pass() { passed=$((passed + 1)); }
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}
finish() {
  echo "$passed passed, $failed failed"
  exit $((failed > 0))
}
