// Test helpers: exchange streams over files in memory
// (files/memory/memory.h), which the unit tests link in place of the
// system's file calls.
#ifndef PLEXAR_EXCHANGE_EXCHANGE_TESTING_H_
#define PLEXAR_EXCHANGE_EXCHANGE_TESTING_H_

#include <string>

#include <gtest/gtest.h>

#include "exchange/reader.h"
#include "exchange/writer.h"
#include "files/files.h"
#include "files/memory/memory.h"

/// A file name of the running test's own, so that no two streams of a test
/// share a file.
inline std::string test_file(const char* what) {
  static int serial = 0;
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(t->test_suite_name()) + "." + t->name() + "." + what + "." +
         std::to_string(serial++);
}

inline void write_file(const std::string& name, const std::string& bytes) {
  memory_files::put(name.c_str(), bytes);
}

inline std::string read_file(const std::string& name) {
  std::string s;
  memory_files::get(name.c_str(), &s);
  return s;
}

/// A reader over the given bytes, held in a file of its own.
struct TestInput {
  std::string name;
  int fd = -1;
  TestInput(const std::string& bytes, Reader* r) : name(test_file("in")) {
    write_file(name, bytes);
    unsigned mode;
    if (!open_input(name.c_str(), &fd, &mode)) fd = -1;
    rd_init(r, fd);
  }
  ~TestInput() {
    close_file(fd);
    memory_files::remove(name.c_str());
  }
};

/// A writer into a fresh file; text() flushes and gives what it holds.
struct TestOutput {
  std::string name;
  int fd = -1;
  Writer* w;
  explicit TestOutput(Writer* wr) : name(test_file("out")), w(wr) {
    if (!create_output(name.c_str(), 0644, &fd)) fd = -1;
    wr_init(w, fd);
  }
  std::string text() {
    wr_flush(w);
    return read_file(name);
  }
  ~TestOutput() {
    close_file(fd);
    memory_files::remove(name.c_str());
  }
};

#endif  // PLEXAR_EXCHANGE_EXCHANGE_TESTING_H_
