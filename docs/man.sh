#!/bin/sh
# Writes the manual page plexar(1) on standard output: docs/plexar.1.in,
# with the README's table of options in place of the line @OPTIONS@, its
# table of exit statuses in place of @EXIT_STATUS@, and the version of
# CMakeLists.txt in place of @VERSION@. The tables are written once, in the
# README, so that the page cannot say otherwise.
#
#   docs/man.sh SOURCE_DIR >docs/plexar.1
#
# Table cells are turned into roff: `code` in bold (its hyphens as minus
# signs), a link as its text (one that is all of a bracket's content goes
# with the bracket: it points into pages the manual does not hold), the few
# other characters the tables use as roff names them. A character the
# script does not know stops it.
set -eu
dir=${1:?usage: man.sh SOURCE_DIR}
for f in README.md docs/plexar.1.in CMakeLists.txt; do
  if [ ! -r "$dir/$f" ]; then
    echo "man.sh: cannot read $dir/$f" >&2
    exit 1
  fi
done
version=$(sed -n 's/^project(plexar VERSION \([0-9.]*\) .*/\1/p' "$dir/CMakeLists.txt")
if [ -z "$version" ]; then
  echo "man.sh: no version in CMakeLists.txt" >&2
  exit 1
fi
LC_ALL=C
export LC_ALL

exec awk -v version="$version" '
function fail(msg) {
  print "man.sh: " msg > "/dev/stderr"
  failed = 1
  exit 1
}

# A cell of a table in roff.
function roff(s,    out, pre, code, i, c) {
  gsub(/^ +| +$/, "", s)
  gsub(/\\/, "\\e", s)
  # A link in brackets of its own goes, with them; any other, its text.
  gsub(/ *\(\[[^]]*\]\([^)]*\)\)/, "", s)
  while (match(s, /\[[^]]*\]\([^)]*\)/)) {
    c = substr(s, RSTART + 1, RLENGTH)
    sub(/\]\(.*/, "", c)
    s = substr(s, 1, RSTART - 1) c substr(s, RSTART + RLENGTH)
  }
  out = ""
  while (match(s, /`[^`]*`/)) {
    pre = substr(s, 1, RSTART - 1)
    code = substr(s, RSTART + 1, RLENGTH - 2)
    gsub(/-/, "\\-", code)
    out = out pre "\\fB" code "\\fR"
    s = substr(s, RSTART + RLENGTH)
  }
  s = out s
  gsub(/\342\200\223/, "\\(en", s)   # en dash
  gsub(/\342\200\246/, "...", s)    # ellipsis
  for (i = 1; i <= length(s); i++) {
    c = substr(s, i, 1)
    if (c < " " || c > "~") fail("a character man.sh does not know: " s)
  }
  return s
}

function cells(line, a,    n) {
  sub(/^\|/, "", line)
  sub(/\|$/, "", line)
  n = split(line, a, "|")
  return n
}

# The rows of the table that follows the heading, as roff paragraphs.
function options(    n, a, name, value) {
  while ((getline line < readme) > 0) {
    if (line ~ /^\| *`\//) {
      n = cells(line, a)
      if (n != 3) fail("an option row without 3 cells: " line)
      name = roff(a[1])
      # \fB/xPITCH\fR: the letter in bold, the value named in italics.
      if (!match(name, /^\\fB\/[a-z][A-Z]+\\fR$/)) fail("an option that is no /xVALUE: " a[1])
      print ".TP"
      print "\\fB" substr(name, 4, 2) "\\fI" substr(name, 6, length(name) - 8) "\\fR"
      value = roff(a[3])
      print toupper(substr(value, 1, 1)) substr(value, 2) " (" roff(a[2]) ")."
      rows++
    } else if (rows > 0 && line !~ /^\|/) {
      return
    }
  }
}

function statuses(    n, a, msg) {
  while ((getline line < readme) > 0) {
    if (line ~ /^\| *[0-9]/) {
      n = cells(line, a)
      if (n != 4) fail("a status row without 4 cells: " line)
      print ".TP"
      print ".B \"" roff(a[1]) "\""
      msg = roff(a[2])
      if (msg != "\\(en") {
        print msg
        print ".br"
      }
      print "When: " roff(a[3]) "."
      print ".br"
      print "Afterwards: " roff(a[4]) "."
      rows++
    } else if (rows > 0 && line !~ /^\|/) {
      return
    }
  }
}

# Reads the README up to the heading given.
function find(heading) {
  while ((getline line < readme) > 0)
    if (line == heading) return
  fail("no heading \"" heading "\" in README.md")
}

BEGIN { readme = ARGV[2]; ARGV[2] = "" }
/^@OPTIONS@$/ {
  close(readme); find("## Options"); rows = 0; options()
  if (rows == 0) fail("no options in README.md")
  next
}
/^@EXIT_STATUS@$/ {
  close(readme); find("## Messages and exit statuses"); rows = 0; statuses()
  if (rows == 0) fail("no exit statuses in README.md")
  next
}
{ gsub(/@VERSION@/, version); print }
' "$dir/docs/plexar.1.in" "$dir/README.md"
