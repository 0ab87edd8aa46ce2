#!/usr/bin/env bash
# Every text that the file layer puts into a cause line has its Japanese:
# each string literal of a note call (note(...), note_*(...)) in the
# sources of src/files and its folders, and each one that becomes a reason, an operation
# or the line's tail there (why = ..., snprintf into why, what or the
# tail), is the English of a row of the table in src/files/cause_texts.cc,
# or of a row that puts "%s: " (the file's name) before it. A %d or %lu
# of the sources matches a %s or %d of the table. Literals that are not
# words with a space between them ("%s: %s", "temp.txt") are the line's
# frame or a file's name, not texts.
#
#   cause_texts.sh SOURCE_DIR
set -u
. "$(dirname "$0")/../lib.sh"
src=$1/src/files
table=$src/cause_texts.cc
[ -f "$table" ] || { fail "no $table"; summary; }

# The table's English texts, one a line, %d read as %s.
sed -n 's/^ *{"\([^"]*\)",.*/\1/p; s/^ *{"\([^"]*\)",$/\1/p' "$table" | sed 's/%d/%s/g' |
  sort -u >"$work/table"
[ -s "$work/table" ] || fail "no rows found in $table"

# The statements of the file layer that make a text of the line, joined
# onto one line each, and their string literals.
find "$src" -name '*.cc' ! -name '*_test.cc' ! -path "$table" | sort | while IFS= read -r f; do
  tr '\n' ' ' <"$f" |
    grep -oE '(\bnote[a-z_]*|snprintf) *\(([^;"]|"([^"\\]|\\.)*")*;|\bwhy *= *([^;"]|"([^"\\]|\\.)*")*;' |
    grep -vE '^(note[a-z_]*|snprintf) *\(\s*(entry_path|line)\b' |
    grep -oE '"([^"\\]|\\.)*"' | sed 's/^"//; s/"$//' | while IFS= read -r text; do
    printf '%s\t%s\n' "$(basename "$f")" "$text"
  done
done | sort -u >"$work/used"
[ -s "$work/used" ] || fail "no texts found in $src"

count=0
while IFS=$'\t' read -r file text; do
  plain=$(sed 's/%lu/%s/g; s/%d/%s/g' <<<"$text")
  # The frame of the line and the names of files are no texts: a text has
  # words, a space between them.
  [[ $(sed 's/%s//g' <<<"$plain") =~ [a-z]\ [a-z] ]] || continue
  count=$((count + 1))
  if grep -qxF -- "$plain" "$work/table" || grep -qxF -- "%s: $plain" "$work/table"; then
    pass
  else
    fail "$file: \"$text\" has no row in src/files/cause_texts.cc"
  fi
done <"$work/used"
[ "$count" -ge 10 ] || fail "only $count texts found in $src"
echo "$count uses of a text of the cause line, each with its Japanese"
summary
