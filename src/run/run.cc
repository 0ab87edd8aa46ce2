// The run: command line, copy job, replacement, exit status.

#include "run/run.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "body/body.h"
#include "console/console.h"
#include "exchange/numbers.h"
#include "exchange/reader.h"
#include "exchange/writer.h"
#include "files/files.h"
#include "grid/grid.h"
#include "run/job.h"
#include "run/ask.h"
#include "run/options.h"

namespace {

const char kInput[] = "jwc_temp.txt";
const char kOutput[] = "temp.txt";

// The job record lives here rather than on the stack: its two stream
// buffers are large.
CopyJob job;
// The host's file, open for both passes and until it has been checked.
HostFile host;

// The second pass, over open streams: header copy, body, remembered tokens.
// PLEXAR_THREADS and the size of the input decide how many threads the
// body gets; the output is the same.
Status copy_pass(CopyJob* j, long long input_bytes) {
  Status st = header_copy(j);
  if (st != st_ok) return st;
  // The header owns its bytes: a piece of them that could not be written
  // ends the run before the first body token.
  if (j->fpo.failed) return st_not_written;
  st = rewrite_body(j, std::getenv("PLEXAR_THREADS"), input_bytes);
  if (st != st_ok) return st;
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

// What each end of the replacement means for the run. A temp.txt that
// another program put in the place of this run's is not the result: as
// after a failed write, the host's file stays as it is and nothing is
// renamed.
Status replaced_status(Replaced r) {
  switch (r) {
    case rp_done:
      return st_ok;
    case rp_not_synced:
      return st_not_synced;
    case rp_not_replaced:
      return st_not_replaced;
    case rp_displaced:
      return st_not_written;
  }
  return st_not_replaced;
}

void report(const char* msg, Stream stream) {
  // Behind the last status text, which must be out first.
  status_flush();
  std::FILE* f = stream == to_stderr ? stderr : stdout;
  std::fputs(msg, f);
  std::fflush(f);
}

}  // namespace

Status run_grid_copy(double hixf, double hiyf, int16_t noxi, int16_t noyi) {
  CopyJob* j = &job;
  job_init(j, hixf, hiyf, noxi, noyi);
  show_title();

  // One run at a time in a directory: a second one waits here, then works
  // on what the first has left.
  if (!lock_exchange()) return st_not_open;
  if (!open_host(kInput, &host)) return st_not_open;
  // A host's file that is temp.txt under another name would be lost when
  // temp.txt is made afresh.
  if (!check_apart(kOutput, &host)) {
    close_file(host.fd);
    return st_not_open;
  }
  rd_init(&j->fpi, host.fd);
  Status st = header_scan(j);
  if (st == st_ok) st = pitch_vectors(j);
  if (st != st_ok) {
    close_file(host.fd);
    return st;
  }

  show_label();
  // Both passes read the one file opened first, never a file put in its
  // place meanwhile.
  if (!rewind_host(&host)) {
    close_file(host.fd);
    return st_not_read;
  }
  rd_init(&j->fpi, host.fd);
  int out;
  if (!create_result(kOutput, &host, &out)) {
    close_file(host.fd);
    return st_not_open;
  }
  wr_init(&j->fpo, out);

  st = copy_pass(j, host.size);
  if (outcome_of(st).temp != tf_removed) {
    // After a fault temp.txt keeps exactly what was written before it.
    if (!wr_flush(&j->fpo) && st == st_ok) st = st_not_written;
  }
  if (st == st_ok) {
    if (!finish_output(out)) st = st_not_written;
  } else {
    close_file(out);
  }
  // The result may take the place only of the file it was made from, as it
  // was when it was read.
  if (st == st_ok && !check_host(kInput, &host)) st = st_not_read;
  close_file(host.fd);
  line_free(&j->rest);
  return st;
}

int exit_status_of(Status st) { return outcome_of(st).exit_status; }

namespace {

// A run with the four values read from a command line: the copy job, the
// replacement and the way out.
int run_with(Parsed p, const Options& o) {
  console_open();
  Status st = p == ps_overflow ? st_overflow : run_grid_copy(o.hixf, o.hiyf, o.noxi, o.noyi);
  if (st == st_ok) st = replaced_status(replace_file(kOutput, kInput));
  const Outcome& oc = outcome_of(st);
  // Still under the lock, so that only this run's temp.txt can go.
  if (oc.temp == tf_removed) {
    remove_result();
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

}  // namespace

int plexar_main(int argc, char** argv) {
  Options o;
  OptionTexts texts;
  Parsed p = parse_options(argc, argv, &o, &texts);
  if (p == ps_help || p == ps_version) {
    if (p == ps_help) {
      std::fputs(kUsage, stdout);
      std::fputs(kUsageExitStatus, stdout);
    } else {
      std::fputs("plexar " PLEXAR_VERSION "\n", stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (p == ps_ask) {
    // The command that the answers make, read as if it had been given.
    AskedCommand cmd;
    if (!ask_values(texts, &cmd)) return 1;
    p = parse_options(kAskedArgc, cmd.argv, &o);
  }
  return run_with(p, o);
}
