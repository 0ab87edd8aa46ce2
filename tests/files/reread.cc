// The reading again of the host's file before the replacement, through the
// platform's own file calls on a real file: its ranges shared by readers
// on threads of their own (on Windows read by one reader, in order), the
// whole compared with what the second pass read. A byte changed after
// the second pass in the first range, in the middle, or the file's last
// byte, or the file cut short or made longer, must each be seen, and the
// file as it was must pass.
//
//   plexar_reread   in a directory of its own: ends with 0 when every case
//                   is seen as it must be

#include <cstdio>
#include <cstring>
#include <string>

#include "files/files.h"
#include "files/shared.h"

namespace {

constexpr std::size_t kSize = 3000000;  // 23 ranges: six readers on POSIX

std::string content() {
  std::string s(kSize, '\0');
  for (std::size_t k = 0; k < kSize; k++) s[k] = static_cast<char>('0' + k * 7 % 61);
  return s;
}

bool put(const std::string& name, const std::string& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Another program's change, through a stream of its own: bytes written
// over at an offset, or the file written anew.
bool change_at(const std::string& name, std::size_t at, const char* bytes) {
  std::FILE* f = std::fopen(name.c_str(), "r+b");
  if (f == nullptr) return false;
  bool ok = std::fseek(f, static_cast<long>(at), SEEK_SET) == 0 &&
            std::fwrite(bytes, 1, std::strlen(bytes), f) == std::strlen(bytes);
  return std::fclose(f) == 0 && ok;
}

struct Case {
  const char* what;
  long at;  // the offset of the change; -1: none, -2: cut short, -3: longer
  bool seen;
};

const Case kCases[] = {
    {"nothing changed", -1, false},
    {"the first byte", 0, true},
    {"a byte at the end of the first range", 131071, true},
    {"a byte in the middle", 1500001, true},
    {"the last byte", static_cast<long>(kSize) - 1, true},
    {"cut short in the last range", -2, true},
    // Bytes past the end that the second pass found are the metadata
    // check's to see (the size); the reading again reads what it read.
    {"made longer", -3, false},
};

}  // namespace

int main() {
  const std::string name = "reread.txt";
  const std::string bytes = content();
  int failed = 0;
  for (const Case& c : kCases) {
    if (!put(name, bytes)) {
      std::printf("%s: cannot write %s\n", c.what, name.c_str());
      return 1;
    }
    files_shared::forget_failure();
    HostFile h;
    if (!open_host(name.c_str(), &h) || !rewind_host(&h)) {
      std::printf("%s: cannot open %s\n", c.what, name.c_str());
      return 1;
    }
    // The second pass, to the end of the file.
    static char buf[65536];
    std::size_t total = 0;
    for (long n; (n = sys_read(h.fd, buf, sizeof buf)) != 0; total += static_cast<std::size_t>(n)) {
      if (n < 0) {
        std::printf("%s: the second pass failed\n", c.what);
        return 1;
      }
    }
    bool changed = true;
    if (c.at >= 0) {
      const char flip[2] = {static_cast<char>(bytes[static_cast<std::size_t>(c.at)] ^ 0x10), '\0'};
      changed = change_at(name, static_cast<std::size_t>(c.at), flip);
    } else if (c.at == -2) {
      changed = put(name, bytes.substr(0, kSize - 70000));
    } else if (c.at == -3) {
      changed = put(name, bytes + "more");
    }
    if (!changed) {
      std::printf("%s: cannot change %s\n", c.what, name.c_str());
      return 1;
    }
    const bool same = check_host_bytes(&h);
    char line[256];
    std::size_t len = files_shared::cause_line(line, sizeof line);
    const char* want = c.seen ? "plexar: reread.txt: not replaced: another program has changed it "
                                "since plexar opened it\n"
                              : "";
    const std::string got(line, len);
    if (total != kSize || same == c.seen || got != want) {
      std::printf("%s: second pass %zu bytes, check %s, cause \"%s\"\n", c.what, total,
                  same ? "passed" : "failed", got.c_str());
      failed++;
    }
    close_file(h.fd);
  }
  std::remove(name.c_str());
  std::printf("%zu passed, %d failed\n", sizeof kCases / sizeof kCases[0] - static_cast<std::size_t>(failed),
              failed);
  return failed == 0 ? 0 : 1;
}
