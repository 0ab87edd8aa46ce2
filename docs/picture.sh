#!/bin/sh
# Draws the worked example as an SVG picture on standard output: the figures
# as the host wrote them, the copies plexar made of them, the reference
# points hp1 and hp2 with the line through them, and the two pitch vectors.
# The picture computes none of it: the copies are read from the expected
# result, and the pitch vectors are measured between a figure and its copies
# one cell along and one cell across.
#
#   docs/picture.sh EXAMPLE_DIR >docs/example.svg
#
# EXAMPLE_DIR holds jwc_temp.txt (the host's file), args (the options, one
# per line) and expect.jwc_temp.txt (the result). The picture reads a ci
# record as a circle whose radius follows y, a ch record as a text, and any
# other positioned record as a point. The output depends on nothing but
# these files: fixed number formats, no dates, the C locale.
set -eu
dir=${1:?usage: picture.sh EXAMPLE_DIR}
for f in args jwc_temp.txt expect.jwc_temp.txt; do
  if [ ! -r "$dir/$f" ]; then
    echo "picture.sh: cannot read $dir/$f" >&2
    exit 1
  fi
done
name=$(basename "$dir")/jwc_temp.txt
LC_ALL=C
export LC_ALL

exec awk -v name="$name" '
function fail(msg) {
  print "picture.sh: " msg > "/dev/stderr"
  failed = 1
  exit 1
}

# The hexadecimal group number behind "lg", as plexar reads it for the
# groups 0 to F; anything else counts as no group here.
function group_of(w,   v, c, d, k) {
  v = 0
  for (k = 3; k <= length(w); k++) {
    c = tolower(substr(w, k, 1))
    d = index("0123456789abcdef", c)
    if (d == 0) break
    v = v * 16 + d - 1
  }
  return v
}

function is_positioned(p) {
  return p ~ /^(pt|ci|ch|cv|cs|cr|co|cp|ct)$/
}

function is_attribute(p) {
  return p ~ /^(lg|ly|lt|lc|cn|pn)$/
}

# A number as the picture writes it: one decimal, never "-0.0".
function f1(v,   s) {
  s = sprintf("%.1f", v)
  if (s == "-0.0") s = "0.0"
  return s
}

# A coordinate of the drawing as a label: the shortest of a few digits.
function num(v,   s) {
  s = sprintf("%.6g", v)
  if (s == "-0") s = "0"
  return s
}

# A text as SVG character data.
function esc(t) {
  gsub(/&/, "\\&amp;", t)
  gsub(/</, "\\&lt;", t)
  gsub(/>/, "\\&gt;", t)
  return t
}

function px(x) { return f1(ml + (x - xmin) * sc) }
function py(y) { return f1(mt + (ymax - y) * sc) }

function grow(x, y) {
  if (!have_box) { xmin = xmax = x; ymin = ymax = y; have_box = 1 }
  if (x < xmin) xmin = x
  if (x > xmax) xmax = x
  if (y < ymin) ymin = y
  if (y > ymax) ymax = y
}

function floor_to(v, step,   q) {
  q = int(v / step)
  if (q * step > v) q--
  return q * step
}

function ceil_to(v, step,   q) {
  q = int(v / step)
  if (q * step < v) q++
  return q * step
}

# The first occurrence of an option counts; the letter may be either case.
function option(w,   l) {
  if (substr(w, 1, 1) != "/") return
  l = tolower(substr(w, 2, 1))
  if (l !~ /^[xymn]$/ || (l in opt)) return
  opt[l] = substr(w, 3, 10) + 0
  if (l == "m" || l == "n") opt[l] = int(opt[l])
  words = words " " w
}

FNR == 1 { file++ }
{
  gsub(/\r/, "")
  if ((z = index($0, "\032")) > 0) $0 = substr($0, 1, z - 1)
}

file == 1 { option($0); next }

file == 2 {
  nw = split($0, w, /[ \t\013\014]+/)
  for (k = 1; k <= nw; k++) {
    if (w[k] == "") continue
    nt++
    tok[nt] = w[k]
    tline[nt] = FNR
  }
  next
}

file == 3 {
  if (!in_body) { if ($0 == "#") in_body = 1; next }
  nout++
  out[nout] = $0
}

END {
  if (failed) exit 1
  if (file != 3) fail("an input file is empty")
  m = ("m" in opt) ? opt["m"] : 0
  n = ("n" in opt) ? opt["n"] : 0
  if (m < 1 || n < 1) fail("the example needs at least one copy along and one across")

  # The header: scales, the reference group, the reference points.
  hp1x = 0; hp1y = 0; hp2x = 10; hp2y = 0
  for (p = 1; p <= nt && tok[p] != "#"; p++) {
    t = tok[p]
    if (t == "hs") {
      for (g = 0; g < 16; g++) hs[g] = tok[++p] + 0
      continue
    }
    if (substr(t, 1, 2) == "lg") {
      cur = group_of(t)
      if (!("ref" in seen)) { seen["ref"] = 1; refg = cur }
    }
    if (t == "hp1") { hp1x = tok[p + 1] + 0; hp1y = tok[p + 2] + 0; p += 2 }
    if (t == "hp2") { hp2x = tok[p + 1] + 0; hp2y = tok[p + 2] + 0; p += 2 }
  }
  if (p > nt) fail("jwc_temp.txt has no separator")
  if (!("ref" in seen)) fail("the header names no group")
  if (hs[refg] == 0) fail("the reference scale is 0")

  # The body: the records with their group, in input order.
  nr = 0
  for (p++; p <= nt; p++) {
    t = tok[p]
    pre = substr(t, 1, 2)
    if (pre == "lg") cur = group_of(t)
    nr++
    grp[nr] = cur
    if (is_positioned(pre)) {
      kind[nr] = pre
      x1[nr] = tok[p + 1] + 0
      y1[nr] = tok[p + 2] + 0
      rest[nr] = ""
      for (p += 3; p <= nt && tline[p] == tline[p - 1]; p++)
        rest[nr] = rest[nr] (rest[nr] == "" ? "" : " ") tok[p]
      p--
    } else if (is_attribute(pre)) {
      kind[nr] = "attr"
      text[nr] = t
    } else {
      kind[nr] = "seg"
      x1[nr] = t + 0
      y1[nr] = tok[p + 1] + 0
      x2[nr] = tok[p + 2] + 0
      y2[nr] = tok[p + 3] + 0
      p += 3
    }
  }

  # The cells in the order plexar writes them, the origin left out.
  nc = 0
  for (i = 0; i <= m; i++)
    for (j = 0; j <= n; j++)
      if (i || j) { nc++; ci_[nc] = i; cj_[nc] = j }

  # The result: each record gives one line per cell, an attribute token
  # one line; the four remembered tokens close it.
  q = 0
  for (r = 1; r <= nr; r++) {
    if (kind[r] == "attr") {
      if (out[++q] != text[r]) fail("expect.jwc_temp.txt does not follow jwc_temp.txt at " text[r])
      continue
    }
    for (c = 1; c <= nc; c++) {
      k = split(out[++q], v, " ")
      if (kind[r] == "seg") {
        if (k != 4) fail("expect.jwc_temp.txt: no line segment in \"" out[q] "\"")
        cx1[r, c] = v[1] + 0; cy1[r, c] = v[2] + 0
        cx2[r, c] = v[3] + 0; cy2[r, c] = v[4] + 0
      } else {
        if (k < 3 || v[1] != kind[r]) fail("expect.jwc_temp.txt: no " kind[r] " copy in \"" out[q] "\"")
        cx1[r, c] = v[2] + 0; cy1[r, c] = v[3] + 0
      }
    }
  }
  if (nout - q != 4) fail("expect.jwc_temp.txt does not end with the four remembered tokens")

  # The pitch vectors, measured on the first figure of the reference
  # scale: to its copy one cell along (cell (1,0)) and one across ((0,1)).
  meas = 0
  for (r = 1; r <= nr && !meas; r++)
    if (kind[r] != "attr" && hs[grp[r]] == hs[refg]) meas = r
  if (!meas) fail("no figure in the reference scale")
  along = n + 1
  across = 1
  ax = cx1[meas, along] - x1[meas]; ay = cy1[meas, along] - y1[meas]
  bx = cx1[meas, across] - x1[meas]; by = cy1[meas, across] - y1[meas]
  la = sqrt(ax * ax + ay * ay); lb = sqrt(bx * bx + by * by)
  if (la == 0 || lb == 0) fail("a pitch vector is zero")

  # The colour of each group, in the order the body first uses it.
  split("#2f6db5 #d9731a #7b3fa0 #2a9d8f", palette, " ")
  ng = 0
  for (r = 1; r <= nr; r++)
    if (kind[r] != "attr" && !(grp[r] in colour)) {
      ng++
      colour[grp[r]] = palette[(ng - 1) % 4 + 1]
      gorder[ng] = grp[r]
    }

  # What the drawing covers, in its own coordinates.
  sc = 3         # pixels per unit
  fs = 11        # font size, pixels
  cw = 0.6 * fs  # rough width of one character
  grow(hp1x, hp1y); grow(hp2x, hp2y)
  for (r = 1; r <= nr; r++) {
    if (kind[r] == "attr") continue
    for (c = 0; c <= nc; c++) {
      x = c ? cx1[r, c] : x1[r]
      y = c ? cy1[r, c] : y1[r]
      grow(x, y)
      if (kind[r] == "seg") grow(c ? cx2[r, c] : x2[r], c ? cy2[r, c] : y2[r])
      if (kind[r] == "ch") grow(x + length(rest[r]) * cw / sc, y + fs / sc)
      if (kind[r] == "ci") { grow(x - rest[r], y - rest[r]); grow(x + rest[r], y + rest[r]) }
    }
  }
  step = 20
  xmin = floor_to(xmin - 5, step / 2); xmax = ceil_to(xmax + 5, step / 2)
  ymin = floor_to(ymin - 5, step / 2); ymax = ceil_to(ymax + 5, step / 2)
  ml = 44; mr = 16; mt = 40; mb = 30
  legend = 80
  W = ml + (xmax - xmin) * sc + mr
  H = mt + (ymax - ymin) * sc + mb + legend

  printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%s\" height=\"%s\" viewBox=\"0 0 %s %s\" font-family=\"sans-serif\" font-size=\"%d\">\n", f1(W), f1(H), f1(W), f1(H), fs
  print "<title>plexar" esc(words) " on " esc(name) "</title>"
  print "<defs>"
  print "<marker id=\"head\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"7\" markerHeight=\"7\" orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"#1b7f3b\"/></marker>"
  print "</defs>"
  printf "<rect width=\"%s\" height=\"%s\" fill=\"#ffffff\"/>\n", f1(W), f1(H)
  printf "<text x=\"%d\" y=\"22\" font-size=\"13\">plexar%s on %s</text>\n", ml, esc(words), esc(name)

  # The grid of the drawing, its axes, and their coordinates.
  gx0 = ceil_to(xmin, step); gy0 = ceil_to(ymin, step)
  print "<g stroke=\"#e6e6e6\" stroke-width=\"1\">"
  for (x = gx0; x <= xmax; x += step)
    printf "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\"/>\n", px(x), py(ymin), px(x), py(ymax)
  for (y = gy0; y <= ymax; y += step)
    printf "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\"/>\n", px(xmin), py(y), px(xmax), py(y)
  print "</g>"
  printf "<rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" fill=\"none\" stroke=\"#c8c8c8\" stroke-width=\"1\"/>\n", px(xmin), py(ymax), f1((xmax - xmin) * sc), f1((ymax - ymin) * sc)
  print "<g stroke=\"#a8a8a8\" stroke-width=\"1\">"
  if (xmin <= 0 && xmax >= 0) printf "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\"/>\n", px(0), py(ymin), px(0), py(ymax)
  if (ymin <= 0 && ymax >= 0) printf "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\"/>\n", px(xmin), py(0), px(xmax), py(0)
  print "</g>"
  print "<g fill=\"#808080\" font-size=\"10\">"
  for (x = gx0; x <= xmax; x += step)
    printf "<text x=\"%s\" y=\"%s\" text-anchor=\"middle\">%s</text>\n", px(x), f1(py(ymin) + 14), num(x)
  for (y = gy0; y <= ymax; y += step)
    printf "<text x=\"%s\" y=\"%s\" text-anchor=\"end\">%s</text>\n", f1(px(xmin) - 5), f1(py(y) + 3.5), num(y)
  print "</g>"

  # The line through the reference points, across the whole drawing.
  dx = hp2x - hp1x; dy = hp2y - hp1y
  t0 = -1e30; t1 = 1e30
  if (dx != 0) {
    ta = (xmin - hp1x) / dx; tb = (xmax - hp1x) / dx
    if (ta > tb) { tt = ta; ta = tb; tb = tt }
    if (ta > t0) t0 = ta
    if (tb < t1) t1 = tb
  }
  if (dy != 0) {
    ta = (ymin - hp1y) / dy; tb = (ymax - hp1y) / dy
    if (ta > tb) { tt = ta; ta = tb; tb = tt }
    if (ta > t0) t0 = ta
    if (tb < t1) t1 = tb
  }
  if ((dx != 0 || dy != 0) && t0 < t1)
    printf "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"#c0392b\" stroke-width=\"1\" stroke-dasharray=\"6 4\"/>\n", px(hp1x + t0 * dx), py(hp1y + t0 * dy), px(hp1x + t1 * dx), py(hp1y + t1 * dy)

  # The pitch vectors, from the measured figure to its copies one cell
  # along and one across, with a mark of the right angle between them.
  ux = ax / la; uy = ay / la; vx = bx / lb; vy = by / lb
  ox = x1[meas]; oy = y1[meas]
  e = 4
  print "<g stroke=\"#1b7f3b\" fill=\"none\">"
  printf "<path d=\"M%s,%s L%s,%s L%s,%s\" stroke-width=\"1\"/>\n", px(ox + e * ux), py(oy + e * uy), px(ox + e * (ux + vx)), py(oy + e * (uy + vy)), px(ox + e * vx), py(oy + e * vy)
  printf "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke-width=\"2\" marker-end=\"url(#head)\"/>\n", px(ox), py(oy), px(ox + ax), py(oy + ay)
  printf "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke-width=\"2\" marker-end=\"url(#head)\"/>\n", px(ox), py(oy), px(ox + bx), py(oy + by)
  print "</g>"
  print "<g fill=\"#1b7f3b\">"
  printf "<text x=\"%s\" y=\"%s\">along</text>\n", f1(px(ox + ax / 2) + 8), f1(py(oy + ay / 2) + 12)
  printf "<text x=\"%s\" y=\"%s\" text-anchor=\"end\">across</text>\n", f1(px(ox + bx / 2) - 8), f1(py(oy + by / 2) + 10)
  print "</g>"

  # The copies, in the colour of their group, then the host figures in
  # black on top.
  for (c = nc; c >= 0; c--) {
    for (r = 1; r <= nr; r++) {
      if (kind[r] == "attr") continue
      col = c ? colour[grp[r]] : "#000000"
      wid = c ? "1.5" : "2"
      x = c ? cx1[r, c] : x1[r]
      y = c ? cy1[r, c] : y1[r]
      if (kind[r] == "seg")
        printf "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"%s\" stroke-width=\"%s\" stroke-linecap=\"round\"/>\n", px(x), py(y), px(c ? cx2[r, c] : x2[r]), py(c ? cy2[r, c] : y2[r]), col, wid
      else if (kind[r] == "ci")
        printf "<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\"/>\n", px(x), py(y), f1(rest[r] * sc), col, wid
      else if (kind[r] == "ch")
        printf "<text x=\"%s\" y=\"%s\" fill=\"%s\">%s</text>\n", px(x), py(y), col, esc(rest[r])
      else
        printf "<circle cx=\"%s\" cy=\"%s\" r=\"2\" fill=\"%s\"/>\n", px(x), py(y), col
    }
  }

  # The cell of each copy of the measured figure, above its middle.
  print "<g fill=\"#606060\" font-size=\"9\" text-anchor=\"middle\">"
  for (c = 1; c <= nc; c++) {
    x = cx1[meas, c]; y = cy1[meas, c]
    if (kind[meas] == "seg") { x = (x + cx2[meas, c]) / 2; y = (y + cy2[meas, c]) / 2 }
    printf "<text x=\"%s\" y=\"%s\">%d,%d</text>\n", px(x), f1(py(y) - 5), ci_[c], cj_[c]
  }
  print "</g>"

  # The reference points.
  print "<g fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.5\">"
  printf "<circle cx=\"%s\" cy=\"%s\" r=\"4\"/>\n", px(hp1x), py(hp1y)
  printf "<circle cx=\"%s\" cy=\"%s\" r=\"4\"/>\n", px(hp2x), py(hp2y)
  print "</g>"
  print "<g fill=\"#c0392b\">"
  printf "<text x=\"%s\" y=\"%s\">hp1 (%s, %s)</text>\n", f1(px(hp1x) + 7), f1(py(hp1y) + 14), num(hp1x), num(hp1y)
  printf "<text x=\"%s\" y=\"%s\">hp2 (%s, %s)</text>\n", f1(px(hp2x) + 7), f1(py(hp2y) + 14), num(hp2x), num(hp2y)
  print "</g>"

  # The legend, below the drawing.
  printf "<g transform=\"translate(%d,%s)\">\n", ml, f1(mt + (ymax - ymin) * sc + mb + 8)
  print "<line x1=\"0\" y1=\"0\" x2=\"22\" y2=\"0\" stroke=\"#000000\" stroke-width=\"2\"/>"
  print "<text x=\"30\" y=\"4\">the figures as the host wrote them</text>"
  for (g = 1; g <= ng; g++) {
    gy = 18 * g
    printf "<line x1=\"0\" y1=\"%d\" x2=\"22\" y2=\"%d\" stroke=\"%s\" stroke-width=\"1.5\"/>\n", gy, gy, colour[gorder[g]]
    printf "<text x=\"30\" y=\"%d\">copies in group %X (scale %s): steps \303\227 %s</text>\n", gy + 4, gorder[g], num(hs[gorder[g]]), num(hs[gorder[g]] / hs[refg])
  }
  lx = 330
  printf "<line x1=\"%d\" y1=\"0\" x2=\"%d\" y2=\"0\" stroke=\"#1b7f3b\" stroke-width=\"2\" marker-end=\"url(#head)\"/>\n", lx, lx + 22
  printf "<text x=\"%d\" y=\"4\">along (%s, %s): /x%s in the direction hp1 to hp2</text>\n", lx + 30, num(ax), num(ay), num(opt["x"])
  printf "<line x1=\"%d\" y1=\"18\" x2=\"%d\" y2=\"18\" stroke=\"#1b7f3b\" stroke-width=\"2\" marker-end=\"url(#head)\"/>\n", lx, lx + 22
  printf "<text x=\"%d\" y=\"22\">across (%s, %s): /y%s at right angles to it</text>\n", lx + 30, num(bx), num(by), num(opt["y"])
  printf "<line x1=\"%d\" y1=\"36\" x2=\"%d\" y2=\"36\" stroke=\"#c0392b\" stroke-width=\"1\" stroke-dasharray=\"6 4\"/>\n", lx, lx + 22
  printf "<text x=\"%d\" y=\"40\">the line through the reference points</text>\n", lx + 30
  print "<text x=\"0\" y=\"62\" fill=\"#606060\" font-size=\"10\">i,j above a copy: its cell, i steps along and j across</text>"
  print "</g>"
  print "</svg>"
}
' "$dir/args" "$dir/jwc_temp.txt" "$dir/expect.jwc_temp.txt"
