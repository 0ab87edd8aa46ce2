#!/usr/bin/env bash
# A help or version request runs nothing, wherever it stands on the command
# line: /? -? -h and --help print the usage text, --version the version,
# with status 0 and nothing on standard error; jwc_temp.txt keeps its bytes,
# its inode and its time stamp, no temp.txt appears and no other file is
# made. Standard input holds answers that --ask would take, and the
# options of the typical run stand beside the requests, so that a run
# would show. Both come in English, and in Japanese under a Japanese
# locale (in code page 932 from a Japanese Windows into a file). A text
# that cannot be written (a full device, standard output closed) ends with
# status 1 and a line on standard error that says why.
#
#   help.sh VERSION USAGE_DIR [EMULATOR...] PLEXAR
#
# USAGE_DIR holds the expected usage text of each platform, in English and
# in Japanese (UTF-8): usage.posix, usage.posix.ja, usage.windows and
# usage.windows.ja.
set -u
. "$(dirname "$0")/../lib.sh"
. "$root/tests/ask/locale.sh"
version=$1
usage_dir=$(abspath "$2")
shift 2
program "$@"
platform=posix
[ -n "$windows" ] && platform=windows
cp "$usage_dir/usage.$platform" "$work/usage"
printf 'plexar %s\n' "$version" >"$work/version"
japanese=
if ja_locale UTF-8 ja_JP.UTF-8; then
  japanese=1
  ja=(LOCPATH="$work/locale" LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8)
  # What a file gets: UTF-8 under the locale, code page 932 from Windows.
  code=UTF-8
  [ "$platform" = windows ] && code=CP932
  iconv -f UTF-8 -t "$code" "$usage_dir/usage.$platform.ja" >"$work/usage_ja"
  printf 'plexar バージョン %s\n' "$version" | iconv -f UTF-8 -t "$code" >"$work/version_ja"
fi
printf '50\n30\n2\n1\n' >"$work/answers"
example=$root/examples/jwc_temp.txt

# WANT ARGUMENTS: WANT is usage or version, in English; usage_ja or
# version_ja, the same in Japanese.
rows=(
  'usage /?'
  'usage -?'
  'usage -h'
  'usage --help'
  'usage /x50 /?'
  'usage -? /x50 /y30 /m2 /n1'
  'usage /x50 /y30 -h /m2 /n1'
  'usage /x50 /y30 /m2 /n1 --help'
  'usage /x1e999 --help'
  'usage --ask /x50 --help'
  'usage -h --ask'
  'usage --version /?'
  'usage --help --version'
  'version --version'
  'version /x50 /y30 /m2 /n1 --version'
  'version --ask --version'
  'version --version /x1e999'
  'usage_ja /?'
  'usage_ja /x50 /y30 /m2 /n1 --help'
  'usage_ja --ask -h'
  'version_ja --version'
  'version_ja --ask --version'
)
n=0
for row in "${rows[@]}"; do
  n=$((n + 1))
  read -r want words <<<"$row"
  read -ra args <<<"$words"
  case_begin "$want $words"
  envs=(LC_ALL=C LANG=C)
  if [[ $want == *_ja ]]; then
    if [ -z "$japanese" ]; then
      case_skip "no Japanese UTF-8 locale can be made (localedef, package locales)"
      continue
    fi
    envs=("${ja[@]}")
  fi
  dir=$work/$n
  mkdir "$dir"
  cp "$example" "$dir/jwc_temp.txt"
  touch -d '2001-02-03 04:05:06.789' "$dir/jwc_temp.txt"
  before=$(stat -c '%i %y %s' "$dir/jwc_temp.txt")
  (cd "$dir" && env "${envs[@]}" "${cmd[@]}" "${args[@]}" >"$work/$n.out" 2>"$work/$n.err" <"$work/answers")
  status=$?
  [ "$status" = 0 ] || fail "exit status $status, expected 0"
  cmp -s "$work/$want" "$work/$n.out" ||
    fail "standard output is not the $want text: $(head -c 120 "$work/$n.out" | od -c | head -3)"
  [ ! -s "$work/$n.err" ] || fail "standard error: $(head -c 200 "$work/$n.err")"
  cmp -s "$example" "$dir/jwc_temp.txt" || fail "jwc_temp.txt changed"
  [ "$(stat -c '%i %y %s' "$dir/jwc_temp.txt")" = "$before" ] ||
    fail "jwc_temp.txt was replaced or touched"
  [ ! -e "$dir/temp.txt" ] || fail "temp.txt was made"
  made=$(cd "$dir" && ls -A | grep -vx jwc_temp.txt)
  [ -z "$made" ] || fail "files made: $made"
  case_end
done

# A text that cannot be written: a full device, or standard output closed.
# The request has then failed: status 1, and one line on standard error
# that says why (the C library's words on Linux; the system's, which Wine
# words its own way, on Windows), and still no file touched.
if [ -n "$windows" ]; then
  full_reason='.+' closed_reason='.+'
else
  full_reason='No space left on device' closed_reason='Bad file descriptor'
fi
for row in "full --help" "full --version" "closed --help" "closed /x50 -h" "closed --version"; do
  read -r how request <<<"$row"
  case_begin "$request to a $how standard output"
  dir=$work/$how${request// /}
  mkdir -p "$dir"
  cp "$example" "$dir/jwc_temp.txt"
  if [ "$how" = full ]; then
    (cd "$dir" && exec "${cmd[@]}" $request >/dev/full 2>"$dir.err" <"$work/answers")
    status=$? reason=$full_reason
  else
    (cd "$dir" && exec "${cmd[@]}" $request >&- 2>"$dir.err" <"$work/answers")
    status=$? reason=$closed_reason
  fi
  [ "$status" = 1 ] || fail "exit status $status, expected 1"
  [ "$(wc -l <"$dir.err")" = 1 ] &&
    grep -aqxE "plexar: standard output: cannot write: $reason" "$dir.err" ||
    fail "standard error is not the line that says why: $(head -c 200 "$dir.err")"
  cmp -s "$example" "$dir/jwc_temp.txt" || fail "jwc_temp.txt changed"
  made=$(cd "$dir" && ls -A | grep -vx jwc_temp.txt)
  [ -z "$made" ] || fail "files made: $made"
  case_end
done

summary
