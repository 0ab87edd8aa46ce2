#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "files/files.h"
#include "files/shared.h"

namespace {

// A host's file that cannot be read (it is open for writing only) and a
// result that cannot be written (open for reading only), named as the
// run names them.
struct FailingFiles {
  std::string host_file = "Failures.host.tmp", result_file = "Failures.result.tmp";
  int host = -1, result = -1;
  FailingFiles() {
    create_output(host_file.c_str(), 0644, &host);
    unsigned mode;
    int w = -1;
    create_output(result_file.c_str(), 0644, &w);
    close_file(w);
    open_input(result_file.c_str(), &result, &mode);
    files_shared::name_host(host, "jwc_temp.txt");
    files_shared::name_result(result, "temp.txt");
    files_shared::forget_failure();
  }
  ~FailingFiles() {
    close_file(host);
    close_file(result);
    std::remove(host_file.c_str());
    std::remove(result_file.c_str());
    files_shared::forget_failure();
  }
  void read() {
    char b[8];
    EXPECT_LT(sys_read(host, b, sizeof b), 0);
  }
  void write() { EXPECT_LT(sys_write(result, "x", 1), 0); }
};

// The cause line without the system's words for the reason.
std::string cause() {
  testing::internal::CaptureStderr();
  report_failure();
  std::string s = testing::internal::GetCapturedStderr();
  std::size_t cut = s.find(": cannot ");
  if (cut == std::string::npos) return s;
  std::size_t end = s.find(':', cut + 9);
  return s.substr(0, end);
}

}  // namespace

// A failed read of the host's file during a hold counts only once it is
// taken, and only if no failure counts already; one never taken is gone
// at the next hold.
TEST(Failures, AReadHeldApartCountsOnlyWhenTaken) {
  {
    FailingFiles f;
    hold_failures(true);
    f.read();   // read ahead, first in time
    f.write();  // first in the output
    hold_failures(false);
    take_held_failure();
    EXPECT_EQ(cause(), "plexar: temp.txt: cannot write");
  }
  {
    FailingFiles f;
    hold_failures(true);
    f.read();
    hold_failures(false);
    EXPECT_EQ(cause(), "");
    take_held_failure();
    EXPECT_EQ(cause(), "plexar: jwc_temp.txt: cannot read");
  }
  {
    FailingFiles f;
    hold_failures(true);
    f.read();
    hold_failures(false);
    hold_failures(true);
    hold_failures(false);
    take_held_failure();
    EXPECT_EQ(cause(), "");
    // Without a hold a read counts at once.
    f.read();
    f.write();
    EXPECT_EQ(cause(), "plexar: jwc_temp.txt: cannot read");
  }
}
