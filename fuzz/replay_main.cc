// Replays inputs through a fuzz target, for builds without libFuzzer: every
// file named, and every file in each directory named, in name order. A
// directory without inputs fails the replay, as does a run of none.
//
//   TARGET_replay FILE_OR_DIRECTORY...

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; i++) {
    std::error_code ec;
    // Absolute, since a target may change the current directory.
    fs::path p = fs::absolute(argv[i], ec);
    if (fs::is_directory(p, ec)) {
      std::vector<fs::path> in_dir;
      for (const fs::directory_entry& e : fs::directory_iterator(p, ec))
        if (e.is_regular_file()) in_dir.push_back(e.path());
      std::sort(in_dir.begin(), in_dir.end());
      // A directory that has lost its inputs must not pass unnoticed.
      if (in_dir.empty() && !ec) {
        std::fprintf(stderr, "%s: no inputs\n", argv[i]);
        return 1;
      }
      inputs.insert(inputs.end(), in_dir.begin(), in_dir.end());
    } else {
      inputs.push_back(p);
    }
    if (ec) {
      std::fprintf(stderr, "%s: %s\n", argv[i], ec.message().c_str());
      return 1;
    }
  }
  for (const fs::path& p : inputs) {
    std::string bytes;
    std::FILE* f = std::fopen(p.string().c_str(), "rb");
    bool ok = f != nullptr;
    char buf[1 << 16];
    std::size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    if (f != nullptr && (std::ferror(f) || std::fclose(f) != 0)) ok = false;
    if (!ok) {
      std::fprintf(stderr, "%s: cannot be read\n", p.string().c_str());
      return 1;
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // A corpus that has gone missing must not pass unnoticed.
  std::fprintf(stderr, "replayed %zu inputs\n", inputs.size());
  return inputs.empty() ? 1 : 0;
}
