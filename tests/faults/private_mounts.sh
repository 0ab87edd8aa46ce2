# Sourced first, with no arguments, by the scripts that mount file systems:
# runs the calling script again inside a mount namespace of its own, so
# that nothing it mounts is seen outside, and takes the marker argument off
# again there. Where that cannot be (not root, no unshare) the test skips.
if [ "${1:-}" != --inside ]; then
  if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null &&
     unshare -m --propagation private true 2>/dev/null; then
    exec unshare -m --propagation private bash "$0" --inside "$@"
  fi
  . "$(dirname "$0")/lib.sh"
  need_root
  need_tool unshare
  skip "unshare -m is not permitted here"
fi
shift
