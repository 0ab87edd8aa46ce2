#!/usr/bin/env bash
# The line that names a failure's cause, under a Japanese Windows locale:
# the system's reason in Japanese, without its final full stop 「。」, as
# the final full stop is dropped in other languages. Standard error is a
# file, so the line comes in the ANSI code page, 932.
#
#   japanese_cause.sh PLEXAR_EXE [EMULATOR...]
set -u
. "$(dirname "$0")/../lib.sh"
. "$root/tests/ask/locale.sh"
exe=$(abspath "$1")
shift
emu=("$@")
ja_locale UTF-8 ja_JP.UTF-8 || skip "no Japanese UTF-8 locale can be made (localedef, package locales)"

# No jwc_temp.txt: Wine's Japanese text for ERROR_FILE_NOT_FOUND is
# 「ファイルが見つかりません。」.
mkdir "$work/missing"
(cd "$work/missing" && LOCPATH=$work/locale LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8 \
  "${emu[@]}" "$exe" /x50 >"$work/out" 2>"$work/err" </dev/null)
status=$?
[ "$status" = 1 ] && pass || fail "exit status $status, expected 1"
want="plexar: jwc_temp.txt: cannot open: ファイルが見つかりません"
got=$(iconv -f CP932 -t UTF-8 "$work/err")
[ "$got" = "$want" ] && pass || fail "standard error: \"$got\", expected \"$want\""

summary
