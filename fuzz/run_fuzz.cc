// Fuzz target: the whole program on any jwc_temp.txt. The first byte picks
// the command line from a small table, so that the copies stay few; the
// rest is the host's file (behind a long first line when its own first byte
// is 0xF0 or more; see scratch::padded). Whatever the bytes, the run ends
// with status 0, leaving a result that starts with "#" and ends with CR LF
// and no temp.txt, or with status 1, leaving the host's file byte for byte
// (and temp.txt only after a floating-point fault, which the exit status
// does not tell apart here).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "run/run.h"
#include "scratch.h"

namespace {

const char* const kCommands[][5] = {
    {"plexar", nullptr},
    {"plexar", "/x10", "/m1", nullptr},
    {"plexar", "/x50", "/y30", "/m2", "/n1"},
    {"plexar", "/X-2.5e1", "/y1e-3", "/m1", "/n3"},
    {"plexar", "/y7", "/n-1", "/m1", nullptr},
    {"plexar", "/x/y", "/m3", nullptr},
};
constexpr std::size_t kNumCommands = sizeof kCommands / sizeof kCommands[0];

void fail(const char* what) {
  std::fprintf(stderr, "run fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static bool ready = scratch::enter();
  (void)ready;
  if (size == 0) return 0;
  std::remove("temp.txt");
  const std::string host = scratch::padded(data + 1, size - 1);
  scratch::put("jwc_temp.txt", host);
  // The status line goes to a file, emptied for every run.
  if (std::freopen("console.out", "wb", stdout) == nullptr) fail("cannot redirect stdout");

  static char words[5][16];
  char* argv[6];
  int argc = 0;
  for (const char* w : kCommands[data[0] % kNumCommands]) {
    if (w == nullptr) break;
    std::snprintf(words[argc], sizeof words[argc], "%s", w);
    argv[argc] = words[argc];
    argc++;
  }
  argv[argc] = nullptr;
  int status = plexar_main(argc, argv);

  std::string after, temp;
  bool have = scratch::get("jwc_temp.txt", &after);
  bool temp_left = scratch::get("temp.txt", &temp);
  if (status == 0) {
    if (!have || after.size() < 3 || after[0] != '#' || after.compare(after.size() - 2, 2, "\r\n") != 0)
      fail("status 0 without a complete result");
    if (temp_left) fail("status 0 with temp.txt left behind");
  } else if (status == 1) {
    if (!have || after != host) fail("status 1 but jwc_temp.txt is not the host's");
  } else {
    fail("an exit status other than 0 or 1");
  }
  return 0;
}
