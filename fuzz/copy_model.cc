// The model of the copy job (copy_model.h), straight down the rules: one
// function per step of the job, the file as one string, every real stored
// where the rules store it (single precision in the fields, double for the
// pitches and for what is printed, long double for every expression).

#include "copy_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "grid/grid.h"  // grid_atan, grid_sin and grid_cos, nothing else

namespace {

using ld = long double;

// ---------------------------------------------------------------------------
// The faults, told from the values: an operation on operands that are no
// NaN whose result is a NaN was invalid (0 x inf, inf - inf, 0 / 0,
// inf / inf); a finite non-zero value divided by zero divides by zero; a
// finite value that becomes infinite when it is stored overflows. A NaN
// operand carries through quietly, and an infinity read from the file is
// no fault. Only the first fault counts.

bool is_nan2(ld a, ld b) { return std::isnan(a) || std::isnan(b); }

void note(ModelEnd* f, ModelEnd what) {
  if (*f == me_ok) *f = what;
}

ld add(ld a, ld b, ModelEnd* f) {
  ld r = a + b;
  if (!is_nan2(a, b) && std::isnan(r)) note(f, me_domain);
  return r;
}

ld sub(ld a, ld b, ModelEnd* f) {
  ld r = a - b;
  if (!is_nan2(a, b) && std::isnan(r)) note(f, me_domain);
  return r;
}

ld mul(ld a, ld b, ModelEnd* f) {
  ld r = a * b;
  if (!is_nan2(a, b) && std::isnan(r)) note(f, me_domain);
  return r;
}

ld quo(ld a, ld b, ModelEnd* f) {
  if (!is_nan2(a, b) && b == 0 && a != 0 && std::isfinite(a)) note(f, me_divide_by_0);
  ld r = a / b;
  if (!is_nan2(a, b) && std::isnan(r)) note(f, me_domain);
  return r;
}

float to_float(ld v, ModelEnd* f) {
  float r = static_cast<float>(v);
  if (std::isinf(r) && std::isfinite(v)) note(f, me_overflow);
  return r;
}

double to_double(ld v, ModelEnd* f) {
  double r = static_cast<double>(v);
  if (std::isinf(r) && std::isfinite(v)) note(f, me_overflow);
  return r;
}

// ---------------------------------------------------------------------------
// Reading. The job reads the file as DOS text: every CR is dropped and the
// first Ctrl-Z ends the data.

std::string data_of(const std::string& host) {
  std::string d;
  d.reserve(host.size());
  for (char c : host) {
    if (c == '\x1a') break;
    if (c != '\r') d.push_back(c);
  }
  return d;
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

struct In {
  const std::string* d;
  std::size_t pos;
};

int byte_at(const std::string& s, std::size_t k) {
  return k < s.size() ? static_cast<unsigned char>(s[k]) : -1;
}

void skip_space(In* in) {
  while (in->pos < in->d->size() && is_space((*in->d)[in->pos])) in->pos++;
}

// A token: the longest run of bytes that are no white space, cut after 256
// bytes, the rest then starting the next token (the program's choice for
// longer tokens, docs/format.md).
bool next_token(In* in, std::string* t) {
  skip_space(in);
  if (in->pos == in->d->size()) return false;
  std::size_t start = in->pos;
  while (in->pos < in->d->size() && !is_space((*in->d)[in->pos]) && in->pos - start < 256)
    in->pos++;
  *t = in->d->substr(start, in->pos - start);
  return true;
}

// What decides about a token: its bytes before a byte 0, if it holds one
// (the program's choice, docs/format.md: the token is kept and written
// back whole, its kind is decided by the bytes before the 0).
std::string c_text(const std::string& t) { return std::string(t.c_str()); }

// A number as the syntax has it, from s[*p] on: [sign] digits [. [digits]]
// or [sign] . digits, then [(e|E) [sign] [digits]]; directly after an
// explicit sign, the capital words INF and NAN. The scan takes every byte
// that fits, also when what it took is no number (a sign, a point, the
// first letters of a word); the first byte that does not fit stays.
struct Scanned {
  bool number;
  bool word;        // INF or NAN
  bool nan;
  bool neg;
  std::string text;  // a number of digits, as written
};

Scanned scan(const std::string& s, std::size_t* p) {
  Scanned n{false, false, false, false, std::string()};
  const std::size_t start = *p;
  std::size_t i = start;
  const bool sign = byte_at(s, i) == '+' || byte_at(s, i) == '-';
  if (sign) n.neg = s[i++] == '-';
  if (sign && (byte_at(s, i) == 'I' || byte_at(s, i) == 'N')) {
    const char* w = s[i] == 'I' ? "INF" : "NAN";
    int k = 0;
    while (k < 3 && byte_at(s, i) == w[k]) {
      i++;
      k++;
    }
    *p = i;
    n.number = n.word = k == 3;
    n.nan = w[0] == 'N';
    return n;
  }
  int digits = 0;
  while (is_digit(byte_at(s, i))) i++, digits++;
  if (byte_at(s, i) == '.') {
    i++;
    while (is_digit(byte_at(s, i))) i++, digits++;
  }
  *p = i;
  if (digits == 0) return n;
  if (byte_at(s, i) == 'e' || byte_at(s, i) == 'E') {
    i++;
    if (byte_at(s, i) == '+' || byte_at(s, i) == '-') i++;
    while (is_digit(byte_at(s, i))) i++;
  }
  *p = i;
  n.number = true;
  n.text = s.substr(start, i - start);
  return n;
}

// The value, correctly rounded by the C library: the text as written is C's
// decimal form too (a letter e without digits is left unread by strtof,
// which then reads what the syntax means); the words go apart.
float float_of(const Scanned& n) {
  if (n.word) {
    float v = n.nan ? std::nanf("") : HUGE_VALF;
    return n.neg ? -v : v;
  }
  return std::strtof(n.text.c_str(), nullptr);
}

// A number read into *v; on failure *v keeps its value.
bool next_number(In* in, float* v) {
  skip_space(in);
  Scanned n = scan(*in->d, &in->pos);
  if (!n.number) return false;
  *v = float_of(n);
  return true;
}

// A group of numbers: the first that cannot be read ends it.
void next_numbers(In* in, float* const* v, int count) {
  for (int k = 0; k < count; k++)
    if (!next_number(in, v[k])) return;
}

// Up to and including the next line feed. The program takes it whole,
// whatever its length, and gives it a line feed when the data ends first
// (its choices, docs/format.md), so that a copy line always ends.
std::string rest_of_line(In* in) {
  const std::string& d = *in->d;
  std::size_t lf = d.find('\n', in->pos);
  std::size_t end = lf == std::string::npos ? d.size() : lf + 1;
  std::string r = d.substr(in->pos, end - in->pos);
  in->pos = end;
  if (lf == std::string::npos) r += '\n';
  return r;
}

// A token taken as a number, in double precision: 0.0 when it does not
// begin with one, -0.0 after a minus. *too_large: written in digits, it is
// beyond the doubles.
double token_number(const std::string& t, bool* too_large) {
  const std::string c = c_text(t);
  std::size_t p = 0;
  Scanned n = scan(c, &p);
  *too_large = false;
  if (!n.number) return c[0] == '-' ? -0.0 : 0.0;
  if (n.word) return n.nan ? std::nan("") : n.neg ? -HUGE_VAL : HUGE_VAL;
  double v = std::strtod(n.text.c_str(), nullptr);
  *too_large = std::isinf(v);
  return v;
}

// ---------------------------------------------------------------------------
// The job.

constexpr double kQuarterTurn = 1.570796327;

struct Job {
  double hixf, hiyf;
  int noxi, noyi;  // wide: a count of 32767 ends its loop (docs/format.md)
  // The scales of groups that no "hs" has listed are 0.0 (the program's
  // choice, docs/format.md).
  float hs[16] = {};
  float lgf = 0, lg1f = 0;
  std::string lgs, lys, lts, lcs;
  bool lgnon = false, lynon = false, ltnon = false, lcnon = false;
  float hp1xf = 0, hp1yf = 0, hp2xf = 10, hp2yf = 0;
  float hp3xf = 0, hp3yf = 0, hp4xf = 0, hp4yf = 0;
  float xyf = 0;
  float xp3f = 0, yp3f = 0, xp4f = 0, yp4f = 0;
  float x1f = 0, y1f = 0, x2f = 0, y2f = 0;
  std::string out;  // with LF line ends
};

// A group token: characters 3 to 12 of the token read as a hexadecimal
// integer (optional sign, optional 0x or 0X, digits of either case, no
// digits 0), its low 16 bits a signed group number. A group outside 0 to
// 15 reads no scale: the current scale stays, and so does the reference
// scale (the program's choice, docs/format.md). Returns whether it read one.
bool select_group(Job* j, const std::string& token) {
  const std::string c = c_text(token);
  const std::string v = c.size() > 2 ? c.substr(2, 10) : std::string();
  std::size_t k = 0;
  bool neg = false;
  if (k < v.size() && (v[k] == '+' || v[k] == '-')) neg = v[k++] == '-';
  if (k + 1 < v.size() && v[k] == '0' && (v[k + 1] == 'x' || v[k + 1] == 'X')) k += 2;
  unsigned long n = 0;
  for (; k < v.size(); k++) {
    const char ch = v[k];
    unsigned d;
    if (ch >= '0' && ch <= '9') d = static_cast<unsigned>(ch - '0');
    else if (ch >= 'a' && ch <= 'f') d = static_cast<unsigned>(ch - 'a' + 10);
    else if (ch >= 'A' && ch <= 'F') d = static_cast<unsigned>(ch - 'A' + 10);
    else break;
    n = (n * 16 + d) & 0xFFFFu;
  }
  if (neg) n = (0x10000u - n) & 0xFFFFu;
  const int g = n >= 0x8000u ? static_cast<int>(n) - 0x10000 : static_cast<int>(n);
  if (g < 0 || g > 15) return false;
  j->lg1f = j->hs[g];
  return true;
}

// The first pass: the header's tokens up to the first token "#".
ModelEnd header_scan(Job* j, const std::string& d) {
  In in{&d, 0};
  std::string t;
  while (next_token(&in, &t)) {
    const std::string c = c_text(t);
    if (c == "#") break;
    if (c == "hs")
      for (float& s : j->hs) next_number(&in, &s);
    const std::string prefix = c.substr(0, 2);
    if (prefix == "lg") {
      // The first group token names the reference scale; each is kept whole
      // (the program keeps up to 256 bytes, docs/format.md).
      if (select_group(j, t) && !j->lgnon) j->lgf = j->lg1f;
      if (!j->lgnon) j->lgs = t, j->lgnon = true;
    }
    if (prefix == "ly" && !j->lynon) j->lys = t, j->lynon = true;
    if (prefix == "lt" && !j->ltnon) j->lts = t, j->ltnon = true;
    if (prefix == "lc" && !j->lcnon) j->lcs = t, j->lcnon = true;
    if (c == "hp1") {
      float* v[2] = {&j->hp1xf, &j->hp1yf};
      next_numbers(&in, v, 2);
    }
    if (c == "hp2") {
      float* v[2] = {&j->hp2xf, &j->hp2yf};
      next_numbers(&in, v, 2);
      if (j->hp1xf == j->hp2xf) {
        ModelEnd f = me_ok;
        j->hp2xf = to_float(add(j->hp2xf, 10.0L, &f), &f);
        if (f != me_ok) return f;
      }
    }
  }
  return me_ok;
}

// The direction and the pitch vectors. The arctangent, sine and cosine are
// the program's own (src/grid/trig.cc): which double each gives is its
// documented choice, the same in every build, and held to the C library's
// by its own tests; a model of its own here would differ from it in the
// last bit of some doubles, and so in the last digit of some copies.
ModelEnd pitch_vectors(Job* j) {
  ModelEnd f = me_ok;
  j->hp3xf = to_float(sub(j->hp2xf, j->hp1xf, &f), &f);
  if (f != me_ok) return f;
  j->hp3yf = to_float(sub(j->hp2yf, j->hp1yf, &f), &f);
  if (f != me_ok) return f;
  const double slope = to_double(quo(j->hp3yf, j->hp3xf, &f), &f);
  if (f != me_ok) return f;
  j->xyf = static_cast<float>(grid_atan(slope));
  const double a = j->xyf;
  j->hp3xf = to_float(mul(grid_cos(a), j->hixf, &f), &f);
  if (f != me_ok) return f;
  j->hp3yf = to_float(mul(grid_sin(a), j->hixf, &f), &f);
  if (f != me_ok) return f;
  const double b = static_cast<double>(ld{j->xyf} + ld{kQuarterTurn});
  j->hp4xf = to_float(mul(grid_cos(b), j->hiyf, &f), &f);
  if (f != me_ok) return f;
  j->hp4yf = to_float(mul(grid_sin(b), j->hiyf, &f), &f);
  return f;
}

// The steps of one record: each vector times the current scale, over the
// reference scale.
ModelEnd scaled_steps(Job* j) {
  const float from[4] = {j->hp3xf, j->hp3yf, j->hp4xf, j->hp4yf};
  float* to[4] = {&j->xp3f, &j->yp3f, &j->xp4f, &j->yp4f};
  for (int k = 0; k < 4; k++) {
    ModelEnd f = me_ok;
    *to[k] = to_float(quo(mul(from[k], j->lg1f, &f), j->lgf, &f), &f);
    if (f != me_ok) return f;
  }
  return me_ok;
}

void put_number(std::string* out, double v) {
  if (std::isinf(v)) {
    *out += v > 0 ? "+INF" : "-INF";
    return;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6e", v);
  *out += buf;
}

// The copies of one record, cell by cell: along i, the offset is the step
// times i; across j, the step is added to it j times. A positioned record
// copies its prefix and rest of line, a segment its second point. Printing
// a NaN is the Domain fault (the program's choice, docs/format.md).
ModelEnd copies(Job* j, bool positioned, const std::string& prefix, const std::string& rest) {
  for (int i = 0; i <= j->noxi; i++) {
    ModelEnd f = me_ok;
    float xf = to_float(mul(j->xp3f, i, &f), &f);
    if (f != me_ok) return f;
    float yf = to_float(mul(j->yp3f, i, &f), &f);
    if (f != me_ok) return f;
    for (int k = 0; k <= j->noyi; k++) {
      if (i != 0 || k != 0) {
        double x1 = to_double(add(xf, j->x1f, &f), &f);
        double y1 = to_double(add(yf, j->y1f, &f), &f);
        double x2 = positioned ? 0.0 : to_double(add(xf, j->x2f, &f), &f);
        double y2 = positioned ? 0.0 : to_double(add(yf, j->y2f, &f), &f);
        if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) f = me_domain;
        if (f != me_ok) return f;
        std::string* out = &j->out;
        if (positioned) {
          *out += prefix;
          *out += ' ';
          put_number(out, x1);
          *out += " ";
          put_number(out, y1);
          *out += ' ';
          *out += rest;
        } else {
          put_number(out, x1);
          *out += " ";
          put_number(out, y1);
          *out += " ";
          put_number(out, x2);
          *out += " ";
          put_number(out, y2);
          *out += "\n";
        }
      }
      xf = to_float(add(xf, j->xp4f, &f), &f);
      if (f != me_ok) return f;
      yf = to_float(add(yf, j->yp4f, &f), &f);
      if (f != me_ok) return f;
    }
  }
  return me_ok;
}

bool one_of(const std::string& prefix, const char* const* list, int n) {
  for (int k = 0; k < n; k++)
    if (prefix == list[k]) return true;
  return false;
}

const char* const kPositioned[] = {"pt", "ci", "ch", "cv", "cs", "cr", "co", "cp", "ct"};
const char* const kAttributes[] = {"lg", "ly", "lt", "lc", "cn", "pn"};

// One body token and the record it begins.
ModelEnd rewrite(Job* j, In* in, const std::string& t) {
  const std::string prefix = c_text(t).substr(0, 2);
  if (prefix == "lg") select_group(j, t);
  if (one_of(prefix, kPositioned, 9)) {
    float* v[2] = {&j->x1f, &j->y1f};
    next_numbers(in, v, 2);
    const std::string rest = rest_of_line(in);
    ModelEnd f = scaled_steps(j);
    if (f != me_ok) return f;
    return copies(j, true, prefix, rest);
  }
  if (one_of(prefix, kAttributes, 6)) {
    j->out += t + "\n";
    return me_ok;
  }
  bool too_large;
  const double x1 = token_number(t, &too_large);
  ModelEnd f = too_large ? me_overflow : me_ok;
  j->x1f = to_float(x1, &f);
  if (f != me_ok) return f;
  float* v[3] = {&j->y1f, &j->x2f, &j->y2f};
  next_numbers(in, v, 3);
  if ((f = scaled_steps(j)) != me_ok) return f;
  return copies(j, false, prefix, std::string());
}

std::string crlf(const std::string& s) {
  std::string r;
  r.reserve(s.size() + s.size() / 8);
  for (std::size_t at = 0;;) {
    std::size_t lf = s.find('\n', at);
    if (lf == std::string::npos) return r.append(s, at, std::string::npos);
    r.append(s, at, lf - at).append("\r\n");
    at = lf + 1;
  }
}
}  // namespace

ModelRun model_copy_job(const std::string& host, double hixf, double hiyf, int16_t noxi,
                        int16_t noyi) {
  Job j;
  j.hixf = hixf;
  j.hiyf = hiyf;
  j.noxi = noxi;
  j.noyi = noyi;
  const std::string d = data_of(host);
  ModelRun run{me_ok, false, std::string()};
  if ((run.end = header_scan(&j, d)) != me_ok) return run;
  if ((run.end = pitch_vectors(&j)) != me_ok) return run;

  // The header copy: "#", every line up to the first that is exactly "#",
  // then "#". A last line without its line feed is no separator.
  In in{&d, 0};
  j.out = "#";
  for (;;) {
    if (in.pos == d.size()) {
      run.end = me_no_separator;
      return run;
    }
    std::size_t lf = d.find('\n', in.pos);
    std::size_t end = lf == std::string::npos ? d.size() : lf + 1;
    const std::string line = d.substr(in.pos, end - in.pos);
    in.pos = end;
    if (line == "#\n") break;
    j.out += line;
  }
  j.out += "#\n";

  std::string t;
  while (next_token(&in, &t)) {
    if ((run.end = rewrite(&j, &in, t)) != me_ok) {
      run.in_body = true;
      run.out = crlf(j.out);
      return run;
    }
  }
  // The header's first tokens of the four kinds; a kind the header does
  // not name gets no line (the program's choice, docs/format.md).
  const std::string* kept[4] = {&j.lgs, &j.lys, &j.lts, &j.lcs};
  const bool taken[4] = {j.lgnon, j.lynon, j.ltnon, j.lcnon};
  for (int k = 0; k < 4; k++)
    if (taken[k]) j.out += *kept[k] + "\n";
  run.out = crlf(j.out);
  return run;
}
