#include "run/run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "files/memory/memory.h"

// The whole run on files in memory (files/memory/memory.h): what each
// failing call of the file layer leads to, against the same run without
// the failure.
namespace {

const char kHost[] =
    "hs 1 1 2 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0 ly1 lt1 lc2\r\nhp1 40 0\r\nhp2 120 60\r\n#\r\n"
    "10 10 20 10\r\nci 5 5 2.5\r\nlg2\r\n0 0 0 5\r\nch 0 20 Label\r\n";

struct RunResult {
  int status;
  std::string host, temp, causes;
  bool have_temp;
};

RunResult run_on_memory_files(memory_files::Call fail_call, int err) {
  memory_files::reset();
  memory_files::put("jwc_temp.txt", kHost, 0640);
  if (fail_call != memory_files::mc_count) memory_files::fail(fail_call, 1, err);
  const char* args[] = {"plexar", "/x50", "/y30", "/m2", "/n1", nullptr};
  RunResult r;
  r.status = plexar_main(5, const_cast<char**>(args));
  memory_files::get("jwc_temp.txt", &r.host);
  r.have_temp = memory_files::get("temp.txt", &r.temp);
  r.causes = memory_files::cause_lines();
  EXPECT_EQ(memory_files::open_descriptors(), 0);
  EXPECT_FALSE(memory_files::lock_taken());
  return r;
}

}  // namespace

TEST(Run, FailingCallsOnMemoryFiles) {
  const RunResult clean = run_on_memory_files(memory_files::mc_count, 0);
  ASSERT_EQ(clean.status, 0);
  EXPECT_EQ(clean.host.compare(0, 4, "#hs "), 0);
  EXPECT_NE(clean.host, kHost);
  EXPECT_FALSE(clean.have_temp);
  EXPECT_EQ(clean.causes, "");
  EXPECT_EQ(memory_files::mode_of("jwc_temp.txt"), 0640);

  const std::string e = std::strerror(EIO);
  struct Row {
    memory_files::Call call;
    int status;
    const char* cause;  // after "plexar: "
  } rows[] = {
      {memory_files::mc_lock, 1, ".: cannot lock: "},
      {memory_files::mc_open, 1, "jwc_temp.txt: cannot open: "},
      {memory_files::mc_read, 1, "jwc_temp.txt: cannot read: "},
      {memory_files::mc_read_at, 1, "jwc_temp.txt: cannot read: "},
      {memory_files::mc_seek, 1, "jwc_temp.txt: cannot seek: "},
      {memory_files::mc_remove, 1, "temp.txt: cannot remove: "},
      {memory_files::mc_create, 1, "temp.txt: cannot create: "},
      {memory_files::mc_chmod, 1, "temp.txt: cannot set permissions: "},
      {memory_files::mc_write, 1, "temp.txt: cannot write: "},
      {memory_files::mc_sync, 1, "temp.txt: cannot sync: "},
      {memory_files::mc_close, 1, "temp.txt: cannot close: "},
      {memory_files::mc_check, 1, "jwc_temp.txt: cannot check: "},
      {memory_files::mc_rename, 255, "cannot replace jwc_temp.txt with temp.txt: "},
      {memory_files::mc_sync_dir, 2, ".: cannot sync: "},
  };
  for (const Row& row : rows) {
    const char* name = memory_files::call_name(row.call);
    const RunResult r = run_on_memory_files(row.call, EIO);
    EXPECT_EQ(r.status, row.status) << name;
    std::string tail = row.call == memory_files::mc_rename ? "; the result is in temp.txt" : "";
    EXPECT_EQ(r.causes, "plexar: " + std::string(row.cause) + e + tail + "\n") << name;
    if (row.status == 1) {
      EXPECT_EQ(r.host, kHost) << name;
      EXPECT_FALSE(r.have_temp) << name;
    } else if (row.status == 255) {
      EXPECT_EQ(r.host, kHost) << name;
      EXPECT_TRUE(r.have_temp) << name;
      EXPECT_EQ(r.temp, clean.host) << name;
    } else {
      EXPECT_EQ(r.host, clean.host) << name;
      EXPECT_FALSE(r.have_temp) << name;
    }
  }
}

TEST(Run, AnotherProgramOnMemoryFiles) {
  // The host's file changed before the replacement: not replaced, left as
  // the other program made it.
  memory_files::reset();
  memory_files::put("jwc_temp.txt", kHost);
  memory_files::on_call(memory_files::mc_check, 1,
                        [] { memory_files::overwrite("jwc_temp.txt", "changed\r\n"); });
  const char* args[] = {"plexar", "/m1", nullptr};
  EXPECT_EQ(plexar_main(2, const_cast<char**>(args)), 1);
  std::string host;
  EXPECT_TRUE(memory_files::get("jwc_temp.txt", &host));
  EXPECT_EQ(host, "changed\r\n");
  EXPECT_FALSE(memory_files::exists("temp.txt"));
  EXPECT_EQ(memory_files::cause_lines(),
            "plexar: jwc_temp.txt: not replaced: another program has changed it since plexar "
            "opened it\n");

  // A temp.txt of another program's in place of the run's: nothing renamed,
  // and that file stays.
  memory_files::reset();
  memory_files::put("jwc_temp.txt", kHost);
  memory_files::on_call(memory_files::mc_check, 1, [] { memory_files::put("temp.txt", "other\r\n"); });
  EXPECT_EQ(plexar_main(2, const_cast<char**>(args)), 1);
  EXPECT_TRUE(memory_files::get("jwc_temp.txt", &host));
  EXPECT_EQ(host, kHost);
  std::string temp;
  EXPECT_TRUE(memory_files::get("temp.txt", &temp));
  EXPECT_EQ(temp, "other\r\n");
  EXPECT_EQ(memory_files::list(), (std::vector<std::string>{"jwc_temp.txt", "temp.txt"}));

  // The run's temp.txt removed by another program: nothing renamed, and the
  // line says it was removed, not replaced.
  memory_files::reset();
  memory_files::put("jwc_temp.txt", kHost);
  memory_files::on_call(memory_files::mc_check, 1, [] { memory_files::remove("temp.txt"); });
  EXPECT_EQ(plexar_main(2, const_cast<char**>(args)), 1);
  EXPECT_TRUE(memory_files::get("jwc_temp.txt", &host));
  EXPECT_EQ(host, kHost);
  EXPECT_EQ(memory_files::list(), (std::vector<std::string>{"jwc_temp.txt"}));
  EXPECT_EQ(memory_files::cause_lines(),
            "plexar: temp.txt: not renamed: another program has removed it while plexar wrote "
            "it\n");
}

TEST(Run, HeaderChangedBetweenThePassesOnMemoryFiles) {
  // The second reference point changed in place between the passes, with
  // the size and the times as they were: the steps would come from the old
  // header and the copy would show the new one. The second pass reads the
  // first pass's bytes again, sees the change, and nothing is replaced.
  const char* args[] = {"plexar", "/x50", "/y30", "/m2", "/n1", nullptr};
  const std::string host = kHost;
  const std::size_t at = host.find("hp2 120 60");
  ASSERT_NE(at, std::string::npos);
  memory_files::reset();
  memory_files::put("jwc_temp.txt", kHost);
  memory_files::on_call(memory_files::mc_seek, 1,
                        [] { memory_files::poke("jwc_temp.txt", std::string(kHost).find("hp2 120"), "hp2 170"); });
  EXPECT_EQ(plexar_main(5, const_cast<char**>(args)), 1);
  std::string now;
  ASSERT_TRUE(memory_files::get("jwc_temp.txt", &now));
  std::string changed = host;
  changed.replace(at, 7, "hp2 170");
  EXPECT_EQ(now, changed);
  EXPECT_FALSE(memory_files::exists("temp.txt"));
  EXPECT_EQ(memory_files::cause_lines(),
            "plexar: jwc_temp.txt: not replaced: another program has changed it since plexar "
            "opened it\n");
  EXPECT_EQ(memory_files::open_descriptors(), 0);

  // Cut short between the passes: a change as well, not a missing
  // separator.
  memory_files::reset();
  memory_files::put("jwc_temp.txt", kHost);
  memory_files::on_call(memory_files::mc_seek, 1,
                        [] { memory_files::overwrite("jwc_temp.txt", std::string(kHost).substr(0, 40)); });
  EXPECT_EQ(plexar_main(5, const_cast<char**>(args)), 1);
  EXPECT_FALSE(memory_files::exists("temp.txt"));
  EXPECT_EQ(memory_files::cause_lines(),
            "plexar: jwc_temp.txt: not replaced: another program has changed it since plexar "
            "opened it\n");
}


// A host's file whose last record lies well beyond what the first pass
// reads ahead of the separator.
std::string long_host() {
  std::string h = kHost;
  for (int k = 0; k < 100; k++) h += "10 10 20 10\r\n";
  return h + "ch 0 20 Label\r\n";
}

TEST(Run, BodyChangedAfterTheSecondPassReadItOnMemoryFiles) {
  // A body byte changed in place once the second pass has read it, with
  // the size and the times as they were: the copies hold the old byte, the
  // file the new one. The file read again before the replacement shows it,
  // and nothing is replaced. Reads of 32 bytes keep the first pass to the
  // header and a little more, so that the last record is read once before.
  const char* args[] = {"plexar", "/x50", "/y30", "/m2", "/n1", nullptr};
  static const std::string host = long_host();
  static const std::size_t at = host.rfind("Label");
  std::string changed = host;
  changed.replace(at, 5, "Lab3l");
  // The result of a run on the changed file from the start.
  memory_files::reset();
  memory_files::put("jwc_temp.txt", changed);
  ASSERT_EQ(plexar_main(5, const_cast<char**>(args)), 0);
  std::string of_changed;
  ASSERT_TRUE(memory_files::get("jwc_temp.txt", &of_changed));
  // The seek begins the second pass; the first positioned read begins the
  // reading again.
  for (memory_files::Call before : {memory_files::mc_seek, memory_files::mc_read_at}) {
    const char* when = memory_files::call_name(before);
    memory_files::reset();
    memory_files::limit_reads(32);
    memory_files::put("jwc_temp.txt", host);
    memory_files::on_call(before, 1, [] { memory_files::poke("jwc_temp.txt", at, "Lab3l"); });
    int status = plexar_main(5, const_cast<char**>(args));
    std::string now;
    ASSERT_TRUE(memory_files::get("jwc_temp.txt", &now));
    EXPECT_FALSE(memory_files::exists("temp.txt")) << when;
    EXPECT_EQ(memory_files::open_descriptors(), 0) << when;
    if (before == memory_files::mc_seek) {
      // Changed before the second pass read it: the result is made from
      // the file as it now is, throughout.
      EXPECT_EQ(status, 0);
      EXPECT_EQ(now, of_changed);
      EXPECT_EQ(memory_files::cause_lines(), "");
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(now, changed);
      EXPECT_EQ(memory_files::cause_lines(),
                "plexar: jwc_temp.txt: not replaced: another program has changed it since plexar "
                "opened it\n");
    }
  }
}

namespace {

// A host's file of about 1.6 MB: thirteen ranges of 128 KiB for the
// reading again, the last one short, so that six readers share them.
const std::string& ranges_host() {
  static const std::string h = [] {
    std::string s = kHost;
    while (s.size() < 1600000) s += "10 10 20 10\r\n";
    return s + "ch 0 20 Label\r\n";
  }();
  return h;
}

// What another program does through a shared mapping once the second
// pass is over: a byte of a record in the middle range, or of the last
// record, changed, the size and the times as they were; or the file cut
// short, in its last range.
void change_middle() {
  std::size_t at = ranges_host().find("10 10 20", ranges_host().size() / 2);
  memory_files::poke("jwc_temp.txt", at, "19");
}
void change_last() { memory_files::poke("jwc_temp.txt", ranges_host().rfind("Label"), "Lab3l"); }
void cut_short() { memory_files::overwrite("jwc_temp.txt", ranges_host().substr(0, 1500000)); }

}  // namespace

TEST(Run, TheFileReadAgainInRangesOnMemoryFiles) {
  const char* args[] = {"plexar", "/x50", "/y30", "/m1", "/n0", nullptr};
  const std::string& host = ranges_host();
  const std::size_t ranges = 13;
  ASSERT_EQ((host.size() + 131071) / 131072, ranges);
  memory_files::reset();
  memory_files::put("jwc_temp.txt", host);
  ASSERT_EQ(plexar_main(5, const_cast<char**>(args)), 0);
  std::string clean;
  ASSERT_TRUE(memory_files::get("jwc_temp.txt", &clean));
  // One positioned read for each range.
  EXPECT_EQ(memory_files::calls(memory_files::mc_read_at), static_cast<int>(ranges));

  const std::string changed = "plexar: jwc_temp.txt: not replaced: another program has changed it "
                              "since plexar opened it\n";
  const std::string unread = "plexar: jwc_temp.txt: cannot read: " + std::string(std::strerror(EIO)) + "\n";
  struct Row {
    const char* what;
    std::size_t read_limit;
    void (*meddle)();          // before the first positioned read
    int fail_nth;              // the positioned read that fails (0: none)
    bool from_then_on;
    int status;
    const std::string* cause;  // nullptr: none
  } rows[] = {
      {"nothing changed", 0, nullptr, 0, false, 0, nullptr},
      // Every range read in many short pieces.
      {"reads of 1000 bytes", 1000, nullptr, 0, false, 0, nullptr},
      {"a byte in the middle changed", 0, change_middle, 0, false, 1, &changed},
      {"a byte of the last record changed", 0, change_last, 0, false, 1, &changed},
      {"the file cut short", 0, cut_short, 0, false, 1, &changed},
      {"the third positioned read fails", 0, nullptr, 3, false, 1, &unread},
      {"the last range's read fails", 0, nullptr, static_cast<int>(ranges), false, 1, &unread},
      {"every positioned read from the second on fails", 0, nullptr, 2, true, 1, &unread},
      // A failure and a change: the failure, which comes first in the file.
      {"a change behind a failed read", 0, change_last, 1, false, 1, &unread},
  };
  for (const Row& row : rows) {
    memory_files::reset();
    memory_files::put("jwc_temp.txt", host);
    memory_files::limit_reads(row.read_limit);
    if (row.meddle != nullptr) memory_files::on_call(memory_files::mc_read_at, 1, row.meddle);
    if (row.fail_nth != 0)
      memory_files::fail(memory_files::mc_read_at, row.fail_nth, EIO, row.from_then_on);
    EXPECT_EQ(plexar_main(5, const_cast<char**>(args)), row.status) << row.what;
    std::string now;
    ASSERT_TRUE(memory_files::get("jwc_temp.txt", &now)) << row.what;
    if (row.status == 0) {
      EXPECT_EQ(now, clean) << row.what;
    } else if (row.meddle == nullptr) {
      EXPECT_EQ(now, host) << row.what;
    } else {
      EXPECT_NE(now, host) << row.what;
      EXPECT_NE(now, clean) << row.what;
    }
    EXPECT_EQ(memory_files::cause_lines(), row.cause != nullptr ? *row.cause : "") << row.what;
    EXPECT_FALSE(memory_files::exists("temp.txt")) << row.what;
    EXPECT_EQ(memory_files::open_descriptors(), 0) << row.what;
  }
}
