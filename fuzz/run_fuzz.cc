// Fuzz target: the whole program, command line, both passes and the
// replacement, on files in memory (files/memory/memory.h), with calls of
// the file layer failing as the input chooses; every outcome is held to
// what the program promises for its exit status, and a run with a failure
// to what that failure must lead to.
//
// The input, byte by byte:
//   0  the files: a host's file made from the input (exchange_gen.h) or the
//      input's bytes themselves; missing, not a regular file, the same file
//      as temp.txt, the exchange locked by another run; a stale temp.txt;
//      the host's permission bits
//   1  how many arguments, each then made by gen::option
//   2  what goes wrong, for half of the inputs: the Nth call of a kind
//      fails, or another program
//      changes the host's file, puts a file of its own in place of temp.txt
//      or puts a new host's file in place while the run reads it; for an
//      eighth of all, the body's threads (PLEXAR_THREADS 2 or 4, as the top
//      bit of the next byte says)
//   3  N
//   4  the error, once or from then on; what one read brings and one write
//      takes
//   5- the stretch (gen::stretch), then the host's file
//
// The promises, written here from the program's documentation and not
// taken from its code (run.cc's table of outcomes says the same):
//   0    jwc_temp.txt holds a complete result with the host's permission
//        bits; no temp.txt; nothing on standard error
//   2    "File not synced"; the result is in place; a cause line
//   255  no message; jwc_temp.txt unchanged; temp.txt the complete result;
//        a cause line
//   1    "File not open", "File not read", "File not written": jwc_temp.txt
//        unchanged (or as another program left it), temp.txt removed (a
//        file of another program's stays), a cause line; "No separator
//        line", "Out of memory": the same, without a cause line; a
//        floating-point error on standard error: jwc_temp.txt unchanged,
//        temp.txt kept as far as it was written, no cause line
// and for every run: no file left open, the lock let go. A run with a
// failure is compared with the same run without it: the same outcome when
// the failure never came, else the outcome that failure has (a failed
// rename: 255 and temp.txt exactly the result the clean run put in place).
// Every result, and temp.txt after a floating-point fault, is held byte for
// byte to a model of the copy job written apart from the program
// (copy_model.h), and so are the fault and "No separator line"; a run
// without a failure or another program at work ends as the model does.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <stdlib.h>  // putenv

#include "bytes.h"
#include "capture.h"
#include "copy_model.h"
#include "exchange_gen.h"
#include "files/memory/memory.h"
#include "run/options.h"
#include "run/run.h"

namespace {

using memory_files::Call;

const char kHost[] = "jwc_temp.txt";
const char kTemp[] = "temp.txt";
const char kStale[] = "a stale temp.txt\r\n";
const char kOther[] = "another program's file\r\n";
// The body's threads: not set (the default, which starts none for inputs
// this small), 2 or 4 workers. An empty value counts as not set.
char kThreadsDefault[] = "PLEXAR_THREADS=";
char kThreads2[] = "PLEXAR_THREADS=2";
char kThreads4[] = "PLEXAR_THREADS=4";

enum Special { sp_none, sp_missing, sp_not_regular, sp_linked, sp_lock_held };
enum Meddle { md_none, md_touch_host, md_replace_temp, md_replace_host };

struct Setup {
  Special special;
  bool stale_temp;
  unsigned mode;
  std::vector<std::string> args;
  Call fail_call;  // mc_count: none
  int nth;
  int err;
  bool from_then_on;
  Meddle meddle;
  std::size_t read_limit, write_limit;
  char* threads;  // PLEXAR_THREADS as putenv takes it
  std::string host;
};

struct Result {
  int status;
  bool have_host, have_temp;
  std::string host, temp;
  int host_mode, temp_mode;
  std::string out, err, causes;
  Call failed;
  bool meddled;
  bool touched;  // the run took the lock: it worked on the files
};

[[noreturn]] void fail(const char* what, const Setup& s, const Result& r) {
  std::fprintf(stderr, "run fuzz: %s\n  status %d, failed call %s, meddled %d, %s\n", what,
               r.status, memory_files::call_name(r.failed), r.meddled ? 1 : 0, s.threads);
  for (const std::string& a : s.args) std::fprintf(stderr, "  argument [%s]\n", a.c_str());
  std::fprintf(stderr, "  stdout [%s]\n  stderr [%s]\n", r.out.c_str(), r.err.c_str());
  std::abort();
}

bool meddled = false;
std::string touched_host;

void touch_host() {
  meddled = true;
  memory_files::overwrite(kHost, touched_host);
}
void replace_temp() {
  meddled = true;
  memory_files::put(kTemp, kOther);
}
void replace_host() {
  meddled = true;
  memory_files::put(kHost, kOther);
}

bool starts_with(const std::string& s, const std::string& t) { return s.compare(0, t.size(), t) == 0; }

// How many arguments are named as ignored: those that are neither an option
// (their first two characters /x, /y, /m or /n, in either case) nor a
// request; help and version requests, which run nothing, have none named.
// An argument is what its C string holds.
std::size_t ignored_lines(const Setup& s) {
  std::size_t n = 0;
  for (const std::string& arg : s.args) {
    const char* a = arg.c_str();
    if (!std::strcmp(a, "/?") || !std::strcmp(a, "-?") || !std::strcmp(a, "-h") ||
        !std::strcmp(a, "--help") || !std::strcmp(a, "--version"))
      return 0;
    bool option = a[0] == '/' && a[1] != '\0' && std::strchr("xymnXYMN", a[1]) != nullptr;
    if (!option && std::strcmp(a, "--ask") != 0) n++;
  }
  return n;
}

Result run(const Setup& s, bool inject) {
  memory_files::reset();
  if (s.special != sp_missing) {
    if (s.special == sp_not_regular)
      memory_files::put_special(kHost);
    else
      memory_files::put(kHost, s.host, s.mode);
  }
  if (s.special == sp_linked)
    memory_files::link(kHost, kTemp);
  else if (s.stale_temp)
    memory_files::put(kTemp, kStale, 0600);
  memory_files::hold_lock(s.special == sp_lock_held);
  memory_files::limit_reads(s.read_limit);
  memory_files::limit_writes(s.write_limit);
  meddled = false;
  if (inject) {
    if (s.fail_call != memory_files::mc_count)
      memory_files::fail(s.fail_call, s.nth, s.err, s.from_then_on);
    touched_host = s.host + "x";
    if (s.meddle == md_touch_host) memory_files::on_call(memory_files::mc_check, 1, touch_host);
    if (s.meddle == md_replace_temp) memory_files::on_call(memory_files::mc_check, 1, replace_temp);
    if (s.meddle == md_replace_host) memory_files::on_call(memory_files::mc_read, s.nth, replace_host);
  }

  static char words[8][64];
  char* argv[9];
  int argc = 0;
  std::snprintf(words[argc], sizeof words[argc], "plexar");
  argv[argc] = words[argc];
  argc++;
  for (const std::string& a : s.args) {
    std::snprintf(words[argc], sizeof words[argc], "%s", a.c_str());
    argv[argc] = words[argc];
    argc++;
  }
  argv[argc] = nullptr;

  putenv(s.threads);
  Result r;
  capture::begin();
  r.status = plexar_main(argc, argv);
  capture::end(&r.out, &r.err);
  // The lines that name the ignored arguments come first, one each.
  for (std::size_t k = ignored_lines(s); k > 0; k--) {
    std::size_t end = r.err.find('\n');
    if (!starts_with(r.err, "plexar: ignored \"") || end == std::string::npos)
      fail("an ignored argument is not named on a line of its own", s, r);
    r.err.erase(0, end + 1);
  }
  r.have_host = memory_files::get(kHost, &r.host);
  r.have_temp = memory_files::get(kTemp, &r.temp);
  r.host_mode = memory_files::mode_of(kHost);
  r.temp_mode = memory_files::mode_of(kTemp);
  r.causes = memory_files::cause_lines();
  r.failed = memory_files::first_failed();
  r.meddled = meddled;
  r.touched = memory_files::calls(memory_files::mc_lock) > 0;
  if (memory_files::open_descriptors() != 0) fail("a file is left open", s, r);
  if (memory_files::lock_taken()) fail("the lock is still held", s, r);
  return r;
}

bool ends_with(const std::string& s, const char* t) {
  std::size_t n = std::strlen(t);
  return s.size() >= n && s.compare(s.size() - n, n, t) == 0;
}

bool complete_result(const std::string& s) {
  return s.size() >= 3 && s[0] == '#' && ends_with(s, "\r\n");
}

// The result's first part, as the reader sees the host's file (every CR
// dropped, the data cut at the first Ctrl-Z): "#", each line before the
// first line that is exactly "#" with CR LF, then "#" and CR LF. False when
// there is no such line.
bool header_copy_of(const std::string& host, std::string* want) {
  std::string clean;
  clean.reserve(host.size());
  for (char c : host) {
    if (c == 0x1A) break;
    if (c != 0x0D) clean.push_back(c);
  }
  *want = "#";
  for (std::size_t pos = 0;;) {
    std::size_t lf = clean.find('\n', pos);
    if (lf == std::string::npos) return false;
    if (lf == pos + 1 && clean[pos] == '#') break;
    want->append(clean, pos, lf - pos);
    *want += "\r\n";
    pos = lf + 1;
  }
  *want += "#\r\n";
  return true;
}

// What happens to temp.txt.
enum Temp { t_none, t_result, t_partial };

struct Promise {
  int status;
  const char* msg;  // nullptr: none
  bool on_stderr;
  bool replaced;
  Temp temp;
  bool cause;
};

const Promise kPromises[] = {
    {0, nullptr, false, true, t_none, false},
    {2, "File not synced\n", false, true, t_none, true},
    {255, nullptr, false, false, t_result, true},
    {1, "File not open\n", false, false, t_none, true},
    {1, "File not read\n", false, false, t_none, true},
    {1, "File not written\n", false, false, t_none, true},
    {1, "No separator line\n", false, false, t_none, false},
    {1, "Out of memory\n", false, false, t_none, false},
    {1, "Floating point error: Domain.\n", true, false, t_partial, false},
    {1, "Floating point error: Divide by 0.\n", true, false, t_partial, false},
    {1, "Floating point error: Overflow.\n", true, false, t_partial, false},
};

bool has_message(const Result& r, const Promise& p) {
  if (p.msg == nullptr) return true;
  return p.on_stderr ? starts_with(r.err, p.msg) : ends_with(r.out, p.msg);
}

// The promise the run's status and message name; the run is held to it.
const Promise& promise_of(const Setup& s, const Result& r) {
  const Promise* found = nullptr;
  for (const Promise& p : kPromises) {
    if (p.status != r.status || p.msg == nullptr || !has_message(r, p)) continue;
    if (found != nullptr) fail("two messages", s, r);
    found = &p;
  }
  if (found == nullptr) {
    for (const Promise& p : kPromises)
      if (p.status == r.status && p.msg == nullptr) found = &p;
    if (found == nullptr) fail("an exit status without its message", s, r);
    for (const Promise& p : kPromises)
      if (p.msg != nullptr && has_message(r, p)) fail("a message with the wrong status", s, r);
  }
  return *found;
}

// The host's file as the run must leave it when it does not replace it.
std::string host_left(const Setup& s, const Result& r) {
  if (r.meddled && s.meddle == md_touch_host) return touched_host;
  if (r.meddled && s.meddle == md_replace_host) return kOther;
  return s.host;
}

void check_promise(const Setup& s, const Result& r) {
  if (!r.touched) {
    // Help, version, or a pitch too large: no file is touched.
    bool files_as_they_were = s.special == sp_not_regular || s.special == sp_missing ||
                              (r.have_host && r.host == s.host);
    if (!files_as_they_were) fail("a run that took no lock changed jwc_temp.txt", s, r);
    if (r.status == 0 && (starts_with(r.out, "usage: plexar") || starts_with(r.out, "plexar ")) &&
        r.err.empty())
      return;
    if (r.status == 1 && r.err == "Floating point error: Overflow.\n") return;
    fail("a run that took no lock", s, r);
  }
  const Promise& p = promise_of(s, r);
  // Standard error: the floating-point message, or the one cause line.
  std::string want_err = p.on_stderr ? p.msg : "";
  if (p.cause) {
    if (r.causes.empty() || r.causes.find('\n') != r.causes.size() - 1 ||
        !starts_with(r.causes, "plexar: "))
      fail("not exactly one cause line", s, r);
    want_err += r.causes;
  } else if (!r.causes.empty()) {
    fail("a cause line where none is promised", s, r);
  }
  if (r.err != want_err) fail("standard error is not the message and the cause", s, r);

  // The header is copied whole before the body; without a separator line
  // there is no result, and "No separator line" only then.
  std::string head;
  const bool separated = header_copy_of(s.host, &head);
  const std::string* result = p.replaced ? &r.host : p.temp == t_result ? &r.temp : nullptr;
  if (result != nullptr && (!separated || !starts_with(*result, head)))
    fail("the result does not start with the header's copy", s, r);
  if (p.msg != nullptr && std::strcmp(p.msg, "No separator line\n") == 0 && separated)
    fail("no separator line, but there is one", s, r);

  if (p.replaced) {
    if (!r.have_host || !complete_result(r.host)) fail("replaced, but not by a complete result", s, r);
    if (r.host_mode != static_cast<int>(s.mode & 0777)) fail("the result's permission bits", s, r);
  } else if (s.special == sp_missing || s.special == sp_not_regular) {
    if (r.have_host) fail("a jwc_temp.txt appeared", s, r);
  } else if (!r.have_host || r.host != host_left(s, r)) {
    fail("not replaced, but jwc_temp.txt changed", s, r);
  }

  switch (p.temp) {
    case t_result:
      if (!r.have_temp || !complete_result(r.temp)) fail("temp.txt is not a complete result", s, r);
      if (r.temp_mode != static_cast<int>(s.mode & 0777)) fail("temp.txt's permission bits", s, r);
      break;
    case t_partial:
      // What was written before the fault: at least the header, unless a
      // write failed (checked against the clean run).
      if (r.have_temp && r.temp != kStale && r.failed == memory_files::mc_count &&
          !starts_with(r.temp, "#"))
        fail("temp.txt is not a part of a result", s, r);
      break;
    case t_none:
      if (r.have_temp) {
        bool others = (s.stale_temp && r.temp == kStale) ||
                      (s.special == sp_linked && r.temp == r.host) ||
                      (r.meddled && s.meddle == md_replace_temp && r.temp == kOther);
        if (!others) fail("temp.txt left behind", s, r);
      }
      break;
  }
}

// What the setup alone leads to.
void check_setup(const Setup& s, const Result& r) {
  if (!r.touched || s.special == sp_none) return;
  const char* cause = nullptr;
  static std::string missing;
  switch (s.special) {
    case sp_missing:
      missing = std::string("plexar: jwc_temp.txt: cannot open: ") + std::strerror(ENOENT) + "\n";
      cause = missing.c_str();
      break;
    case sp_not_regular:
      cause = "plexar: jwc_temp.txt: cannot open: not a regular file\n";
      break;
    case sp_linked:
      cause = "plexar: temp.txt: cannot create: it is jwc_temp.txt itself, under another name\n";
      break;
    case sp_lock_held:
      cause = "plexar: .: cannot lock: other runs of plexar kept the directory locked for 30 s\n";
      break;
    case sp_none:
      break;
  }
  if (r.status != 1 || !ends_with(r.out, "File not open\n") || r.causes != cause)
    fail("the setup's outcome", s, r);
}

// The first line in which the program's file and the model's differ.
void show_difference(const std::string& got, const std::string& want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) at++;
  const std::size_t from = got.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t start = from == std::string::npos || at == 0 ? 0 : from + 1;
  auto line = [start](const std::string& t) { return t.substr(start, t.find('\n', start) - start); };
  std::fprintf(stderr, "  at byte %zu of %zu (model: %zu), the line\n  program [%s]\n  model   [%s]\n",
               at, got.size(), want.size(), line(got).c_str(), line(want).c_str());
}

// The model's run of an input, made when a check first needs it: a run
// that fails before it reads needs none.
struct LazyModel {
  const std::string* host;
  const Options* o;
  bool made;
  ModelRun run;

  const ModelRun& get() {
    if (!made) run = model_copy_job(*host, o->hixf, o->hiyf, o->noxi, o->noyi);
    made = true;
    return run;
  }
};

// The run against the model of the copy job: its result or its temp.txt
// after a fault byte for byte, its fault, its missing separator. Any other
// way out needs a failure or another program at work.
void check_model(const Setup& s, const Result& r, LazyModel* model) {
  if (!r.touched) return;
  const Promise& p = promise_of(s, r);
  const bool undisturbed = r.failed == memory_files::mc_count && !r.meddled;
  const bool result = p.replaced || p.temp == t_result;
  const bool no_separator = p.msg != nullptr && std::strcmp(p.msg, "No separator line\n") == 0;
  if (!result && !p.on_stderr && !no_separator) {
    if (s.special == sp_none && undisturbed) fail("a way out that neither the model nor a failure has", s, r);
    return;
  }
  const ModelRun& m = model->get();
  if (result) {
    if (m.end != me_ok) fail("a result where the model of the job has none", s, r);
    const std::string& got = p.replaced ? r.host : r.temp;
    if (got != m.out) {
      show_difference(got, m.out);
      fail("the result is not the model's", s, r);
    }
  } else if (p.on_stderr) {
    static const char* const kFaults[] = {nullptr, nullptr, "Floating point error: Domain.\n",
                                          "Floating point error: Divide by 0.\n",
                                          "Floating point error: Overflow.\n"};
    if (kFaults[m.end] == nullptr || std::strcmp(p.msg, kFaults[m.end]) != 0)
      fail("a floating-point fault that is not the model's", s, r);
    if (!undisturbed) return;
    if (m.in_body && (!r.have_temp || r.temp != m.out)) {
      show_difference(r.temp, m.out);
      fail("temp.txt after the fault is not the model's", s, r);
    }
    if (!m.in_body && r.have_temp && !(s.stale_temp && r.temp == kStale))
      fail("a temp.txt made before the fault", s, r);
  } else if (m.end != me_no_separator) {
    fail("no separator line, but the model of the job has one", s, r);
  }
}

const char* failure_message(Call c) {
  switch (c) {
    case memory_files::mc_lock:
    case memory_files::mc_open:
    case memory_files::mc_remove:
    case memory_files::mc_create:
    case memory_files::mc_chmod:
      return "File not open\n";
    case memory_files::mc_read:
    case memory_files::mc_read_at:
    case memory_files::mc_seek:
    case memory_files::mc_check:
      return "File not read\n";
    case memory_files::mc_write:
    case memory_files::mc_sync:
    case memory_files::mc_close:
      return "File not written\n";
    case memory_files::mc_sync_dir:
      return "File not synced\n";
    default:
      return nullptr;
  }
}

std::string failure_cause(Call c, int err) {
  std::string e = std::strerror(err);
  switch (c) {
    case memory_files::mc_lock:
      return "plexar: .: cannot lock: " + e + "\n";
    case memory_files::mc_open:
      return "plexar: jwc_temp.txt: cannot open: " + e + "\n";
    case memory_files::mc_read:
    case memory_files::mc_read_at:
      return "plexar: jwc_temp.txt: cannot read: " + e + "\n";
    case memory_files::mc_seek:
      return "plexar: jwc_temp.txt: cannot seek: " + e + "\n";
    case memory_files::mc_check:
      return "plexar: jwc_temp.txt: cannot check: " + e + "\n";
    case memory_files::mc_remove:
      return "plexar: temp.txt: cannot remove: " + e + "\n";
    case memory_files::mc_create:
      return "plexar: temp.txt: cannot create: " + e + "\n";
    case memory_files::mc_chmod:
      return "plexar: temp.txt: cannot set permissions: " + e + "\n";
    case memory_files::mc_write:
      return "plexar: temp.txt: cannot write: " + e + "\n";
    case memory_files::mc_sync:
      return "plexar: temp.txt: cannot sync: " + e + "\n";
    case memory_files::mc_close:
      return "plexar: temp.txt: cannot close: " + e + "\n";
    case memory_files::mc_rename:
      return "plexar: cannot replace jwc_temp.txt with temp.txt: " + e + "; the result is in temp.txt\n";
    case memory_files::mc_sync_dir:
      return "plexar: .: cannot sync: " + e + "\n";
    default:
      return "";
  }
}

bool fp_status(const Result& r) {
  return r.status == 1 && starts_with(r.err, "Floating point error: ");
}

// The run with a failure or another program at work, against the same run
// without.
void check_against_clean(const Setup& s, const Result& clean, const Result& r) {
  if (r.failed == memory_files::mc_count && !r.meddled) {
    if (r.status != clean.status || r.out != clean.out || r.err != clean.err ||
        r.have_host != clean.have_host || r.host != clean.host || r.have_temp != clean.have_temp ||
        r.temp != clean.temp)
      fail("a failure that never came changed the outcome", s, r);
    return;
  }
  if (r.meddled) {
    switch (s.meddle) {
      case md_touch_host:
        if (r.status != 1 || !ends_with(r.out, "File not read\n") ||
            r.causes != "plexar: jwc_temp.txt: not replaced: another program has changed it "
                        "since plexar opened it\n")
          fail("a host's file changed before the replacement", s, r);
        return;
      case md_replace_temp:
        if (r.status != 1 || !ends_with(r.out, "File not written\n") ||
            r.causes != "plexar: temp.txt: not renamed: another program has replaced it while "
                        "plexar wrote it\n" ||
            r.temp != kOther)
          fail("a temp.txt replaced before the replacement", s, r);
        return;
      case md_replace_host:
        if (clean.status == 0) {
          if (r.status != 1 || !ends_with(r.out, "File not read\n") ||
              r.causes != "plexar: jwc_temp.txt: not replaced: another program has put another "
                          "file in its place since plexar opened it\n")
            fail("a host's file replaced while it was read", s, r);
        } else if (r.status != clean.status || r.out != clean.out || r.err != clean.err ||
                   r.temp != clean.temp) {
          fail("a host's file replaced while it was read changed the outcome", s, r);
        }
        return;
      case md_none:
        break;
    }
  }
  const Call c = r.failed;
  // A failed read or write may come after a floating-point fault that is
  // already on its way (the reader reads ahead; the last flush follows the
  // fault): then the fault's outcome, with temp.txt as far as it got.
  if ((c == memory_files::mc_read || c == memory_files::mc_write) && fp_status(clean) &&
      r.status == clean.status && r.err == clean.err) {
    if (r.have_temp && !starts_with(clean.temp, r.temp)) fail("temp.txt is not the fault's", s, r);
    return;
  }
  if (c == memory_files::mc_rename) {
    if (r.status != 255 || r.causes != failure_cause(c, s.err) || !r.have_temp ||
        r.temp != clean.host || r.host != s.host)
      fail("a failed rename", s, r);
    return;
  }
  const char* msg = failure_message(c);
  if (msg == nullptr || r.status != (c == memory_files::mc_sync_dir ? 2 : 1) ||
      !ends_with(r.out, msg) || r.causes != failure_cause(c, s.err))
    fail("the outcome of the failed call", s, r);
  if (c == memory_files::mc_sync_dir && r.host != clean.host) fail("not synced, but not the result", s, r);
}

const int kErrors[] = {EIO, ENOSPC, EACCES, EROFS, EMFILE, EPERM, EFBIG, ENOMEM};
const std::size_t kReadLimits[4] = {0, 1, 7, 300};
const std::size_t kWriteLimits[4] = {0, 1, 13, 4096};
const unsigned kModes[4] = {0644, 0600, 04755, 0664};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Bytes in{data, size};
  Setup s;
  const unsigned files = in.byte();
  static const Special kSpecials[8] = {sp_none, sp_none, sp_none, sp_none,
                                       sp_missing, sp_not_regular, sp_linked, sp_lock_held};
  s.special = kSpecials[files & 7];
  s.stale_temp = (files & 8) != 0;
  s.mode = kModes[(files >> 4) & 3];
  const bool generated = (files & 0xC0) != 0;
  const unsigned nargs = in.below(6);
  const unsigned what = in.byte();
  const unsigned nth = in.byte();
  const unsigned how = in.byte();
  Bytes stretch_bytes{in.p, in.n < 3 ? in.n : 3};
  in.take(3);
  for (unsigned i = 0; i < nargs; i++) s.args.push_back(gen::option(&in).substr(0, 24));
  // Half of the inputs run once, without a failure.
  s.fail_call = what % 32 < memory_files::mc_count ? static_cast<Call>(what % 32) : memory_files::mc_count;
  s.meddle = what % 32 == 13 ? md_touch_host
             : what % 32 == 14 ? md_replace_temp
             : what % 32 == 15 ? md_replace_host
                               : md_none;
  bool many = s.fail_call == memory_files::mc_read || s.fail_call == memory_files::mc_write ||
              s.meddle == md_replace_host;
  s.nth = 1 + static_cast<int>(many ? nth % 64 : nth % 3);
  s.err = kErrors[how & 7];
  s.from_then_on = (how & 8) != 0;
  // A threaded run costs four or five of the others (the threads and their
  // buffers): an eighth of the inputs.
  s.threads = what >> 5 != 7 ? kThreadsDefault : (nth & 0x80) != 0 ? kThreads4 : kThreads2;
  s.read_limit = kReadLimits[(how >> 4) & 3];
  s.write_limit = kWriteLimits[(how >> 6) & 3];
  s.host = generated ? gen::exchange(&in) : in.take(in.n);
  gen::stretch(&s.host, &stretch_bytes);
  // Reads and writes of a few bytes find nothing on a long file that they
  // do not on a short one, and take long.
  if (s.host.size() > 1024) {
    if (s.read_limit != 0 && s.read_limit < 257) s.read_limit = 257;
    if (s.write_limit != 0 && s.write_limit < 257) s.write_limit = 4096;
  }

  // Many copies of a large file take long and find nothing new: one copy of
  // anything, or at most 256 copies and a hundred kilobytes of them (a copy
  // of a token is at most 14 bytes, a rest of line at most the file's
  // size).
  Options o;
  bool to_run = false;  // the command line asks for the copy job
  {
    std::vector<char*> argv;
    static std::string kept[8];
    static char name[] = "plexar";
    argv.push_back(name);
    for (std::size_t i = 0; i < s.args.size(); i++) {
      kept[i] = s.args[i];
      argv.push_back(&kept[i][0]);
    }
    argv.push_back(nullptr);
    if (parse_options(static_cast<int>(argv.size() - 1), argv.data(), &o) == ps_run) {
      to_run = true;
      double copies = (std::max(0, int{o.noxi}) + 1.0) * (std::max(0, int{o.noyi}) + 1.0);
      double tokens = 1;
      for (std::size_t i = 0; i < s.host.size(); i++) {
        bool space = s.host[i] == ' ' || (s.host[i] >= 0x09 && s.host[i] <= 0x0D);
        bool after_space = i == 0 || s.host[i - 1] == ' ' || (s.host[i - 1] >= 0x09 && s.host[i - 1] <= 0x0D);
        if (!space && after_space) tokens++;
      }
      double per_copy = static_cast<double>(s.host.size()) + tokens * 14;
      if (copies > 256 || (copies > 2 && (copies - 1) * per_copy > 1e5)) return 0;
    }
  }

  // RUN_FUZZ_DUMP=DIR writes the host's file and the arguments (one a line)
  // into DIR, as an end-to-end case has them, to run the real program on.
  if (const char* dir = std::getenv("RUN_FUZZ_DUMP")) {
    std::FILE* f = std::fopen((std::string(dir) + "/jwc_temp.txt").c_str(), "wb");
    std::FILE* a = std::fopen((std::string(dir) + "/args").c_str(), "wb");
    if (f == nullptr || a == nullptr) std::abort();
    std::fwrite(s.host.data(), 1, s.host.size(), f);
    for (const std::string& arg : s.args) std::fprintf(a, "%s\n", arg.c_str());
    std::fclose(f);
    std::fclose(a);
  }
  // RUN_FUZZ_TRACE=1 shows each run's outcome, for a look at a replay.
  static const bool trace = std::getenv("RUN_FUZZ_TRACE") != nullptr;
  const Result clean = run(s, false);
  if (trace)
    for (const std::string& a : s.args) std::fprintf(stderr, "argument [%s]\n", a.c_str());
  if (trace) std::fprintf(stderr, "clean %d [%s] causes [%s] host %zu %s\n", clean.status, clean.out.c_str(), clean.causes.c_str(), s.host.size(), s.threads);
  check_promise(s, clean);
  check_setup(s, clean);
  LazyModel model{&s.host, &o, false, ModelRun()};
  if (to_run) check_model(s, clean, &model);
  if (s.fail_call != memory_files::mc_count || s.meddle != md_none) {
    const Result r = run(s, true);
    if (trace) std::fprintf(stderr, "fault %d [%s] causes [%s] failed %s\n", r.status, r.out.c_str(), r.causes.c_str(), memory_files::call_name(r.failed));
    check_promise(s, r);
    check_against_clean(s, clean, r);
    if (to_run) check_model(s, r, &model);
  }
  // Nothing kept from one input to the next: libFuzzer takes more
  // allocations than frees for a leak and looks for one.
  memory_files::reset();
  return 0;
}
