// The run: command line, copy job, replacement, exit status.

#include "run/run.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "exchange/files.h"
#include "exchange/numbers.h"
#include "exchange/reader.h"
#include "exchange/writer.h"
#include "grid/grid.h"
#include "run/job.h"

namespace {

const char kInput[] = "jwc_temp.txt";
const char kOutput[] = "temp.txt";

// The job record lives here rather than on the stack: its two stream
// buffers are large.
CopyJob job;
// The host's file, open for both passes and until it has been checked.
HostFile host;

bool same_option(const char* buf, const char* opt) {
  for (; *buf != '\0' && *opt != '\0'; buf++, opt++) {
    char c = *buf >= 'A' && *buf <= 'Z' ? static_cast<char>(*buf - 'A' + 'a') : *buf;
    if (c != *opt) return false;
  }
  return *buf == *opt;
}

const char* skip_space(const char* s) {
  while (*s == ' ' || (*s >= 0x09 && *s <= 0x0D)) s++;
  return s;
}

// A decimal real; no number gives 0.0. There is no INF or NAN word here.
double option_real(const char* s) {
  s = skip_space(s);
  double v = 0.0;
  if (scan_number(s, false, &v) == 0) return 0.0;
  return v;
}

// A decimal integer cut to its low 16 bits; no number gives 0.
int16_t option_int(const char* s) {
  s = skip_space(s);
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  uint32_t n = 0;
  for (; *s >= '0' && *s <= '9'; s++) n = n * 10 + static_cast<uint32_t>(*s - '0');
  if (neg) n = 0u - n;
  return static_cast<int16_t>(static_cast<uint16_t>(n & 0xFFFFu));
}

const char kUsage[] =
    "usage: plexar [/xPITCH] [/yPITCH] [/mCOUNT] [/nCOUNT]\n"
    "\n"
    "Writes a rectangular array of shifted copies of every figure in the\n"
    "exchange file jwc_temp.txt of the current directory, along the line\n"
    "through the header's reference points hp1 and hp2, each copy's offset\n"
    "scaled by its group's scale; the result replaces jwc_temp.txt.\n"
    "\n"
    "  /xPITCH  pitch along the line (real)\n"
    "  /yPITCH  pitch across it (real)\n"
    "  /mCOUNT  extra copies along the line (integer)\n"
    "  /nCOUNT  extra copies across it (integer)\n"
    "\n"
    "The letter may be of either case; the value follows it directly.\n"
    "Options not given are 0. The result is written to temp.txt first.\n"
    "\n";

Status header_copy(CopyJob* j) {
  Reader* r = &j->fpi;
  wr_text(&j->fpo, "#", 1);
  for (;;) {
    if (rd_peek(r) < 0) return r->failed ? st_not_read : st_no_separator;
    if (at_separator(r)) break;
    copy_line(r, &j->fpo);
  }
  wr_text(&j->fpo, "#\n", 2);
  return st_ok;
}

void write_remembered(CopyJob* j) {
  // A kind the header did not name gets no line.
  const Token* t[4] = {&j->lgs, &j->lys, &j->lts, &j->lcs};
  const int taken[4] = {j->lgnon, j->lynon, j->ltnon, j->lcnon};
  for (int n = 0; n < 4; n++) {
    if (!taken[n]) continue;
    wr_text(&j->fpo, t[n]->s, t[n]->len);
    wr_text(&j->fpo, "\n", 1);
  }
}

// The second pass, over open streams: header copy, body, remembered tokens.
Status copy_pass(CopyJob* j) {
  Status st = header_copy(j);
  if (st != st_ok) return st;
  j->k = 0;
  while (next_token(&j->fpi, &j->buf1)) {
    show_counter(j->k);
    j->k++;
    if ((st = rewrite_token(j)) != st_ok) return st;
    if (j->fpo.failed) return st_not_written;
  }
  // A counter held back on a terminal is shown when the body ends, not
  // only after temp.txt has been synced and renamed.
  status_flush();
  if (j->fpi.failed) return st_not_read;
  write_remembered(j);
  return st_ok;
}

// What happens to temp.txt on a way out.
enum TempFile {
  tf_result,   // it holds the complete result, or has become jwc_temp.txt
  tf_partial,  // it is kept as far as it was written (a floating-point fault)
  tf_removed,  // it is removed, if this run made it
};

enum Stream { to_stdout, to_stderr };

struct Outcome {
  Status st;
  const char* msg;  // nullptr: none
  Stream stream;
  int exit_status;
  TempFile temp;
  bool cause;  // a line on standard error names the system's reason
};

// Every way out of the program, one row per status, in the order of the
// enum.
constexpr Outcome kOutcomes[] = {
    {st_ok, nullptr, to_stdout, 0, tf_result, false},
    {st_not_synced, "File not synced\n", to_stdout, 2, tf_result, true},
    {st_not_replaced, nullptr, to_stdout, 255, tf_result, true},
    {st_not_open, "File not open\n", to_stdout, 1, tf_removed, true},
    {st_not_read, "File not read\n", to_stdout, 1, tf_removed, true},
    {st_not_written, "File not written\n", to_stdout, 1, tf_removed, true},
    {st_no_separator, "No separator line\n", to_stdout, 1, tf_removed, false},
    {st_no_memory, "Out of memory\n", to_stdout, 1, tf_removed, false},
    {st_domain, "Floating point error: Domain.\n", to_stderr, 1, tf_partial, false},
    {st_divide_by_0, "Floating point error: Divide by 0.\n", to_stderr, 1, tf_partial, false},
    {st_overflow, "Floating point error: Overflow.\n", to_stderr, 1, tf_partial, false},
    // The Windows console-control handler ends the program with these; on
    // POSIX the signal itself ends it, after the same clean-up.
    {st_interrupted, nullptr, to_stdout, 130, tf_removed, false},
    {st_hung_up, nullptr, to_stdout, 129, tf_removed, false},
};

constexpr bool every_status_has_its_row() {
  if (sizeof kOutcomes / sizeof kOutcomes[0] != st_count) return false;
  for (int n = 0; n < st_count; n++)
    if (kOutcomes[n].st != n) return false;
  return true;
}
static_assert(every_status_has_its_row(), "kOutcomes needs one row per Status, in order");

const Outcome& outcome_of(Status st) { return kOutcomes[st]; }

void report(const char* msg, Stream stream) {
  // Behind the last status text, which must be out first.
  status_flush();
  std::FILE* f = stream == to_stderr ? stderr : stdout;
  std::fputs(msg, f);
  std::fflush(f);
}

}  // namespace

Parsed parse_options(int argc, char** argv, Options* o) {
  o->hixf = o->hiyf = 0.0;
  o->noxi = o->noyi = 0;
  if (argc == 2) {
    const char* a = argv[1];
    if (!std::strcmp(a, "/?") || !std::strcmp(a, "-h") || !std::strcmp(a, "--help"))
      return ps_help;
    if (!std::strcmp(a, "--version")) return ps_version;
  }
  char buf[20];
  for (int n = argc - 1; n >= 1; n--) {
    const char* arg = argv[n];
    // Each comparison sees the buffer as the one before left it, so that
    // after a match the later ones compare the value text: /x/y sets both.
    mid(buf, arg, 1, 2);
    if (same_option(buf, "/x")) {
      mid(buf, arg, 3, 10);
      o->hixf = option_real(buf);
    }
    if (same_option(buf, "/y")) {
      mid(buf, arg, 3, 10);
      o->hiyf = option_real(buf);
    }
    if (same_option(buf, "/m")) {
      mid(buf, arg, 3, 10);
      o->noxi = option_int(buf);
    }
    if (same_option(buf, "/n")) {
      mid(buf, arg, 3, 10);
      o->noyi = option_int(buf);
    }
  }
  if (std::isinf(o->hixf) || std::isinf(o->hiyf)) return ps_overflow;
  return ps_run;
}

Status run_grid_copy(double hixf, double hiyf, int16_t noxi, int16_t noyi) {
  CopyJob* j = &job;
  job_init(j, hixf, hiyf, noxi, noyi);
  show_title();

  // One run at a time in a directory: a second one waits here, then works
  // on what the first has left.
  Status st = lock_exchange();
  if (st != st_ok) return st;
  if ((st = open_host(kInput, &host)) != st_ok) return st;
  // A host's file that is temp.txt under another name would be lost when
  // temp.txt is made afresh.
  if ((st = check_apart(kOutput, &host)) != st_ok) {
    close_file(host.fd);
    return st;
  }
  rd_init(&j->fpi, host.fd);
  st = header_scan(j);
  if (st == st_ok) st = pitch_vectors(j);
  if (st != st_ok) {
    close_file(host.fd);
    return st;
  }

  show_label();
  // Both passes read the one file opened first, never a file put in its
  // place meanwhile.
  if ((st = rewind_host(&host)) != st_ok) {
    close_file(host.fd);
    return st;
  }
  rd_init(&j->fpi, host.fd);
  int out;
  if ((st = create_result(kOutput, &host, &out)) != st_ok) {
    close_file(host.fd);
    return st;
  }
  j->out_made = true;
  wr_init(&j->fpo, out);

  st = copy_pass(j);
  if (outcome_of(st).temp != tf_removed) {
    // After a fault temp.txt keeps exactly what was written before it.
    if (!wr_flush(&j->fpo) && st == st_ok) st = st_not_written;
  }
  if (st == st_ok) {
    st = finish_output(out);
  } else {
    close_file(out);
  }
  // The result may take the place only of the file it was made from, as it
  // was when it was read.
  if (st == st_ok) st = check_host(kInput, &host);
  close_file(host.fd);
  line_free(&j->rest);
  return st;
}

int exit_status_of(Status st) { return outcome_of(st).exit_status; }

int plexar_main(int argc, char** argv) {
  Options o;
  Parsed p = parse_options(argc, argv, &o);
  if (p == ps_help || p == ps_version) {
    if (p == ps_help) {
      std::fputs(kUsage, stdout);
      std::fputs(kUsageExitStatus, stdout);
    } else {
      std::fputs("plexar " PLEXAR_VERSION "\n", stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  console_open();
  Status st = p == ps_overflow ? st_overflow : run_grid_copy(o.hixf, o.hiyf, o.noxi, o.noyi);
  if (st == st_ok) st = replace_file(kOutput, kInput);
  const Outcome& oc = outcome_of(st);
  // Still under the lock, so that only this run's temp.txt can go.
  if (oc.temp == tf_removed) {
    if (job.out_made) remove_result();
  } else {
    keep_result();
  }
  if (oc.msg != nullptr) report(oc.msg, oc.stream);
  if (oc.cause) {
    status_flush();
    report_failure();
  }
  unlock_exchange();
  console_close();
  return oc.exit_status;
}
