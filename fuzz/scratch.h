// A private working directory for the fuzz targets, and whole-file reads
// and writes in it. Any failure here is the machine's, not plexar's, and
// stops the fuzzing.
#ifndef PLEXAR_FUZZ_SCRATCH_H_
#define PLEXAR_FUZZ_SCRATCH_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "exchange/reader.h"

namespace scratch {

inline std::filesystem::path& dir() {
  static std::filesystem::path d;
  return d;
}

inline void die(const char* what) {
  std::fprintf(stderr, "fuzz scratch directory: %s\n", what);
  std::abort();
}

inline void remove_dir() {
  std::error_code ec;
  std::filesystem::current_path(std::filesystem::temp_directory_path(ec), ec);
  std::filesystem::remove_all(dir(), ec);
}

/// Makes a fresh directory under the temporary one and makes it current;
/// it is removed again at exit. A memory file system is taken where there
/// is one, since every run syncs its output.
inline bool enter() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path base = "/dev/shm";
  if (!fs::is_directory(base, ec)) base = fs::temp_directory_path(ec);
  if (ec) die("no temporary directory");
  std::random_device rd;
  for (int tries = 0; tries < 100; tries++) {
    fs::path d = base / ("plexar-fuzz-" + std::to_string(rd()));
    if (fs::create_directory(d, ec)) {
      dir() = d;
      fs::current_path(d, ec);
      if (ec) die("cannot enter it");
      std::atexit(remove_dir);
      return true;
    }
  }
  die("cannot make it");
  return false;
}

inline void put(const char* name, const std::string& s) {
  std::FILE* f = std::fopen(name, "wb");
  if (f == nullptr) die("cannot create a file");
  if ((!s.empty() && std::fwrite(s.data(), 1, s.size(), f) != s.size()) || std::fclose(f) != 0)
    die("cannot write a file");
}

/// The bytes behind a first byte of 0xF0 or more are put behind a line of
/// nearly kReadBuf bytes, so that they cross the end of the reader's first
/// buffer after the first 0 to 300 of them, as the first byte picks; other
/// data stays as it is. (Only few inputs are padded: they are slow.)
/// pad_length is the length of that line without its line feed, or 0.
inline std::size_t pad_length(const uint8_t* p, std::size_t n) {
  return n == 0 || p[0] < 0xF0 ? 0 : kReadBuf - 1 - (p[0] & 0x0Fu) * 20u;
}

inline std::string padded(const uint8_t* p, std::size_t n) {
  std::size_t lead = pad_length(p, n);
  if (lead == 0) return std::string(reinterpret_cast<const char*>(p), n);
  std::string s(lead, 'p');
  s.push_back('\n');
  s.append(reinterpret_cast<const char*>(p + 1), n - 1);
  return s;
}

/// The whole file, or false when it does not exist.
inline bool get(const char* name, std::string* s) {
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return false;
  s->clear();
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s->append(buf, n);
  if (std::ferror(f) || std::fclose(f) != 0) die("cannot read a file");
  return true;
}

}  // namespace scratch

#endif  // PLEXAR_FUZZ_SCRATCH_H_
