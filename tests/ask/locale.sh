# shellcheck shell=bash
# Japanese locales for the tests of --ask, made by localedef in the
# script's own directory: no root, nothing installed (it needs the locale
# sources of the package locales). Source it after tests/lib.sh; it gives:
#   ja_locale CHARMAP NAME  makes the locale NAME (ja_JP in CHARMAP: UTF-8
#                           or SHIFT_JIS) in $work/locale; true when the C
#                           library then has it, under the environment
#                           LOCPATH=$work/locale LC_ALL=NAME. Wine takes the
#                           Windows locale of its programs from it too.
ja_locale() {
  mkdir -p "$work/locale"
  # Shift-JIS is not a superset of ASCII: -c makes it despite the warning.
  [ -d "$work/locale/$2" ] || localedef -c -f "$1" -i ja_JP "$work/locale/$2" >/dev/null 2>&1
  [ "$(LOCPATH=$work/locale LC_ALL=$2 locale charmap 2>/dev/null)" = "$1" ]
}
