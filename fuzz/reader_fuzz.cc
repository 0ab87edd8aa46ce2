// Fuzz target: the exchange reader over any bytes, read from a file in
// memory (files/memory/memory.h).
//
// The first byte chooses how the file is made and read: with its high bit
// the rest of the input is turned into an exchange file (exchange_gen.h),
// otherwise the rest is the file itself; its low four bits limit what one
// read brings, so that tokens, numbers and lines cross the ends of reads
// anywhere. The next three bytes may stretch a byte of the file into a
// long run (gen::stretch).
//
// Three passes, each checked against the bytes themselves, with every CR
// dropped and the data cut at the first Ctrl-Z:
//   1. tokens only: each is 1 to 256 bytes, its value is token_number's, and
//      together, in order, they are exactly the data's bytes that are no
//      white space;
//   2. a mix of tokens, numbers, rests of lines and separator tests chosen
//      by the data: each rest of line is one whole line, and every step
//      moves on, so that the reader comes to the end;
//   3. lines copied to a file: the copy is the data with CR LF line ends.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bytes.h"
#include "exchange/numbers.h"
#include "exchange/reader.h"
#include "exchange/writer.h"
#include "exchange_gen.h"
#include "files/files.h"
#include "files/memory/memory.h"

namespace {

// The reader and writer keep their large buffers here, not on the stack.
Reader rd;
Writer wr;
Token tok;
Line line;

const std::size_t kReadLimits[16] = {0, 1, 2, 3, 5, 8, 16, 31, 32, 33, 64, 255, 256, 257, 1000, 4096};

bool is_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

void fail(const char* what) {
  std::fprintf(stderr, "reader fuzz: %s\n", what);
  std::abort();
}

// The data as the reader is to see it: every CR dropped, cut at the first
// Ctrl-Z.
std::string cleaned(const std::string& data) {
  std::string c;
  for (char b : data) {
    if (b == 0x1A) break;
    if (b != 0x0D) c.push_back(b);
  }
  return c;
}

void open_in() {
  int fd;
  unsigned mode;
  if (!open_input("in.txt", &fd, &mode)) fail("in.txt cannot be opened");
  rd_init(&rd, fd);
}

// The concatenation holds no white space, so neither does any token.
void tokens_only(const std::string& clean) {
  open_in();
  std::string got, want;
  for (char c : clean)
    if (!is_space(static_cast<unsigned char>(c))) want.push_back(c);
  while (next_token(&rd, &tok)) {
    if (tok.len == 0 || tok.len > kTokenMax || tok.s[tok.len] != '\0') fail("token length");
    // The value the reader took with the token is the one token_number gives.
    const double taken = token_value(&tok), read = token_number(tok.s);
    if (std::memcmp(&taken, &read, sizeof taken) != 0)
      fail("a token's value is not token_number's");
    got.append(tok.s, tok.len);
  }
  if (rd.failed) fail("read failed");
  if (got != want) fail("the tokens are not the data's non-space bytes");
  close_file(rd.fd);
}

void mixed(const std::string& ops, std::size_t bytes) {
  open_in();
  line_init(&line);
  float v[3] = {0.0f, 0.0f, 0.0f};
  float* const pv[3] = {&v[0], &v[1], &v[2]};
  std::size_t steps = 0;
  while (rd_peek(&rd) >= 0) {
    // A step that finds no number or no separator reads a token instead,
    // so every step takes a byte; more steps would be a reader that is stuck.
    if (steps > bytes + 16) fail("the reader does not end");
    unsigned op = static_cast<unsigned char>(ops[steps % ops.size()]) % 6u;
    steps++;
    switch (op) {
      case 0:
        next_token(&rd, &tok);
        break;
      case 1:
        if (!next_number(&rd, &v[0])) next_token(&rd, &tok);
        break;
      case 2:
        if (next_numbers(&rd, pv, 3) == 0) next_token(&rd, &tok);
        break;
      case 3: {
        if (!rest_of_line(&rd, &line)) fail("no memory for a line");
        const void* lf = std::memchr(line.p, '\n', line.len);
        if (line.len == 0 || lf != line.p + line.len - 1) fail("a rest of line is not one line");
        if (std::memchr(line.p, '\r', line.len) != nullptr) fail("CR in a line");
        break;
      }
      case 4:
        if (!at_separator(&rd)) next_token(&rd, &tok);
        break;
      default:
        next_token(&rd, &tok);
        break;
    }
  }
  if (rd.failed) fail("read failed");
  line_free(&line);
  close_file(rd.fd);
}

void copied(const std::string& clean) {
  open_in();
  int out;
  if (!create_output("out.txt", 0644, &out)) fail("out.txt cannot be made");
  wr_init(&wr, out);
  while (rd_peek(&rd) >= 0) copy_line(&rd, &wr);
  if (!wr_flush(&wr) || !finish_output(out)) fail("out.txt cannot be written");
  close_file(rd.fd);
  std::string got, want;
  for (char c : clean) {
    if (c == '\n') want.push_back('\r');
    want.push_back(c);
  }
  if (!memory_files::get("out.txt", &got) || got != want) fail("the copy is not the data with CR LF");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Bytes in{data, size};
  const unsigned control = in.byte();
  Bytes stretch_bytes{in.p, in.n < 3 ? in.n : 3};
  in.take(3);
  const Bytes rest = in;
  std::string file = (control & 0x80) != 0 ? gen::exchange(&in) : in.take(in.n);
  gen::stretch(&file, &stretch_bytes);

  memory_files::reset();
  memory_files::put("in.txt", file);
  // Reads of a few bytes find nothing on a long file that they do not on
  // a short one, and take long.
  std::size_t limit = kReadLimits[control & 0x0F];
  if (limit != 0 && limit < 257 && file.size() > 1024) limit = 257;
  memory_files::limit_reads(limit);
  const std::string clean = cleaned(file);
  tokens_only(clean);
  // The mix of steps is chosen by the input's own bytes.
  std::string ops(reinterpret_cast<const char*>(rest.p), rest.n);
  if (ops.empty()) ops = file.empty() ? std::string(1, '\0') : file;
  mixed(ops, clean.size());
  copied(clean);
  if (memory_files::open_descriptors() != 0) fail("a file is left open");
  // Nothing kept from one input to the next: libFuzzer takes more
  // allocations than frees for a leak and looks for one.
  memory_files::reset();
  return 0;
}
