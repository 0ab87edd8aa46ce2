// Keeps the libFuzzer binaries out of the committed corpus. libFuzzer adds
// every new input it finds to the first corpus directory it is given, so
// the usual invocation `run_fuzz fuzz/corpus/run` would put hundreds of
// files into the committed corpus in seconds. A binary whose first
// directory lies in fuzz/corpus or fuzz/regressions therefore refuses to
// start, unless it only runs the inputs (-runs=0) or merges (-merge=1),
// which is how inputs are chosen to be committed. Only the libFuzzer
// binaries have this; the replays never write.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Whether p is dir or lies under it; both canonical.
bool under(const fs::path& p, const fs::path& dir) {
  auto q = p.begin();
  for (auto d = dir.begin(); d != dir.end(); ++d, ++q)
    if (q == p.end() || *q != *d) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* first = nullptr;
  for (int i = 1; i < *argc; i++) {
    const char* a = (*argv)[i];
    if (a[0] == '-') {
      if (std::strcmp(a, "-runs=0") == 0 ||
          (std::strncmp(a, "-merge=", 7) == 0 && std::strcmp(a, "-merge=0") != 0))
        return 0;
      continue;
    }
    std::error_code ec;
    if (first == nullptr && fs::is_directory(a, ec)) first = a;
  }
  if (first == nullptr) return 0;
  std::error_code ec;
  const fs::path dir = fs::weakly_canonical(first, ec);
  const fs::path src = fs::weakly_canonical(PLEXAR_FUZZ_SOURCE_DIR, ec);
  if (ec || !(under(dir, src / "corpus") || under(dir, src / "regressions"))) return 0;
  std::fprintf(stderr,
               "%s: %s is a committed corpus: libFuzzer would add its new inputs to it.\n"
               "Give a scratch directory first; the directories after it are only read:\n"
               "  %s [OPTIONS] SCRATCH %s\n"
               "or run fuzz/run_fuzzers.sh (make fuzz), which fuzzes from a copy.\n",
               (*argv)[0], first, (*argv)[0], first);
  std::exit(1);
}
