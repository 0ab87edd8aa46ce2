// The failures on the host's file held apart while a thread reads it ahead
// of the writes.

#include "files/shared.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "files/files.h"

namespace {

// A descriptor number that names the host's file; no file is behind it.
constexpr int kHostFd = 1000;

// A failure on the host's file during a hold counts only once it is taken,
// and only if no failure counts already; one never taken is gone at the
// next hold. Failures on other files count at once.
struct Held : ::testing::Test {
  void SetUp() override {
    files_shared::forget_failure();
    files_shared::name_host(kHostFd, "jwc_temp.txt");
  }
  void TearDown() override {
    hold_failures(false);
    files_shared::forget(kHostFd);
    files_shared::forget_failure();
  }
  // As sys_read and sys_write note them: the host's file by its name.
  void read_fails() { files_shared::note(files_shared::name_of(kHostFd), "cannot read", EIO); }
  void write_fails() { files_shared::note("temp.txt", "cannot write", ENOSPC); }
  std::string what() const { return files_shared::failure.set ? files_shared::failure.what : ""; }
};

TEST_F(Held, AWriteThatFailsFirstInTheOutputCountsBeforeARead) {
  hold_failures(true);
  read_fails();  // read ahead: first in time
  write_fails();
  hold_failures(false);
  take_held_failure();
  EXPECT_EQ(what(), "temp.txt: cannot write");
}

TEST_F(Held, AReadHeldCountsOnceTaken) {
  hold_failures(true);
  read_fails();
  hold_failures(false);
  EXPECT_EQ(what(), "");
  take_held_failure();
  EXPECT_EQ(what(), "jwc_temp.txt: cannot read");
  EXPECT_EQ(files_shared::failure.err, static_cast<unsigned long>(EIO));
}

TEST_F(Held, AHoldNotTakenIsForgotten) {
  hold_failures(true);
  read_fails();
  hold_failures(false);
  hold_failures(true);
  hold_failures(false);
  take_held_failure();
  EXPECT_EQ(what(), "");
  // Without a hold a read counts at once.
  read_fails();
  write_fails();
  EXPECT_EQ(what(), "jwc_temp.txt: cannot read");
}

}  // namespace
