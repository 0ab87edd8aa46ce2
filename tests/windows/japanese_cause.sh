#!/usr/bin/env bash
# The line that names a failure's cause, in one language: under a Japanese
# Windows locale the program's own words (the file and what could not be
# done, and its own reasons) in Japanese beside the system's Japanese
# reason, without its final full stop 「。」; under an English one all of it
# in English, as the final full stop is dropped there too. Standard error is
# a file, so the line comes in the ANSI code page, 932 or 1252.
#
#   japanese_cause.sh PLEXAR_EXE [EMULATOR...]
set -u
. "$(dirname "$0")/../lib.sh"
. "$root/tests/ask/locale.sh"
exe=$(abspath "$1")
shift
emu=("$@")
ja_locale UTF-8 ja_JP.UTF-8 || skip "no Japanese UTF-8 locale can be made (localedef, package locales)"
ja=(LOCPATH="$work/locale" LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8)
en=(LC_ALL=C LANG=C)

# cause NAME SETUP LANG LINE: plexar /x50 in a directory that SETUP (a
# command run in it) has made, in the language LANG (ja or en); it must
# end with status 1 and the cause line LINE on standard error. Wine's
# Japanese text for ERROR_FILE_NOT_FOUND is 「ファイルが見つかりません。」,
# its English one "File not found.".
cause() {
  local name=$1 setup=$2 lang=$3 want=$4 d=$work/$1.$3 envs
  case_begin "$name ($lang)"
  mkdir "$d"
  (cd "$d" && eval "$setup")
  if [ "$lang" = ja ]; then envs=("${ja[@]}"); else envs=("${en[@]}"); fi
  (cd "$d" && env "${envs[@]}" "${emu[@]}" "$exe" /x50 >"$d.out" 2>"$d.err" </dev/null)
  local status=$?
  [ "$status" = 1 ] || fail "exit status $status, expected 1"
  local got
  if [ "$lang" = ja ]; then got=$(iconv -f CP932 -t UTF-8 "$d.err"); else got=$(cat "$d.err"); fi
  [ "$got" = "$want" ] || fail "standard error: \"$got\", expected \"$want\""
  case_end
}

host="cp '$root/examples/jwc_temp.txt' ."
cause missing : ja "plexar: jwc_temp.txt を開けません: ファイルが見つかりません"
cause missing : en "plexar: jwc_temp.txt: cannot open: File not found"
# The program's own reasons.
cause temp_folder "$host && mkdir temp.txt" ja "plexar: temp.txt を削除できません: フォルダーです"
cause temp_folder "$host && mkdir temp.txt" en "plexar: temp.txt: cannot remove: it is a directory"
cause host_folder "mkdir jwc_temp.txt" ja "plexar: jwc_temp.txt を開けません: 通常のファイルではありません"
cause host_folder "mkdir jwc_temp.txt" en "plexar: jwc_temp.txt: cannot open: not a regular file"

summary
