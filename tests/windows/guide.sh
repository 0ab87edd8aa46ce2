# shellcheck shell=bash
# The Windows user guide (packaging/windows/README.txt) read as its tests
# read it. Source it after tests/lib.sh, in a UTF-8 locale (LC_ALL); it
# gives:
#   guide_parts FILE DIR  the guide's two parts, without the byte-order
#                         mark and the CRs: DIR/ja from the first line to
#                         the line before the English title "plexar user
#                         guide", DIR/en from that title on; false when the
#                         title is missing
#   guide_lines PART      prints every line of the part as
#                         "KIND BLOCK N<TAB>LINE": N its line number, BLOCK
#                         the number of its block (the lines between blank
#                         ones), KIND blank, prose or example
#
# The guide's layout. Text is set from column 1, an item (・ or - ) with
# its second line 2 columns in, an exit code's entry ("255  ...") with its
# text from column 6. An example (a batch file, a command, what plexar
# shows) is a block of its own, set off by blank lines and indented 4
# columns more than the text it belongs to: 4 columns in, or 9 inside an
# exit code's entry. Examples are quoted as they are; the text around them
# follows the rules of tests/windows/package.sh.

guide_parts() {  # guide_parts FILE DIR
  local at
  tr -d '\r' <"$1" | sed '1s/^\xef\xbb\xbf//' >"$2/guide"
  at=$(grep -n -m1 '^plexar user guide$' "$2/guide" | cut -d: -f1)
  [ -n "$at" ] || return 1
  head -n $((at - 1)) "$2/guide" >"$2/ja"
  tail -n +"$at" "$2/guide" >"$2/en"
}

guide_lines() {  # guide_lines PART
  local line n=0 block=0 blank=1 kind=prose level=0 indent
  while IFS= read -r line; do
    n=$((n + 1))
    if [ -z "$line" ]; then
      printf 'blank 0 %d\t\n' "$n"
      blank=1
      continue
    fi
    if [ "$blank" = 1 ]; then
      block=$((block + 1))
      indent=${line%%[! ]*}
      indent=${#indent}
      if [ "$indent" -ge $((level + 4)) ]; then
        kind=example
      else
        kind=prose
        level=0
        if [[ $line =~ ^[0-9]+\ \ +[^\ ] ]] || [ "$indent" = 5 ]; then level=5; fi
      fi
    fi
    blank=0
    printf '%s %d %d\t%s\n' "$kind" "$block" "$n" "$line"
  done <"$1"
}
