// Fuzz target: the exchange reader over any bytes, read from a real file
// (behind a long first line when the first byte is 0xF0 or more; see
// scratch::padded).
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

#include "exchange/numbers.h"
#include "exchange/reader.h"
#include "exchange/writer.h"
#include "files/files.h"
#include "scratch.h"

namespace {

// The reader and writer keep their large buffers here, not on the stack.
Reader rd;
Writer wr;
Token tok;
Line line;

bool is_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

void fail(const char* what) {
  std::fprintf(stderr, "reader fuzz: %s\n", what);
  std::abort();
}

// The data as the reader is to see it: a padding line of lead bytes 'p'
// (none when lead is 0), then the body with every CR dropped, cut at the
// first Ctrl-Z. The padding is kept apart, so that the checks need not go
// over it byte by byte.
struct Clean {
  std::size_t lead;
  std::string body;
};

Clean cleaned(std::size_t lead, const uint8_t* p, std::size_t n) {
  Clean c{lead, std::string()};
  for (std::size_t i = 0; i < n && p[i] != 0x1A; i++)
    if (p[i] != 0x0D) c.body.push_back(static_cast<char>(p[i]));
  return c;
}

std::string pad_then(const Clean& c, const char* line_end) {
  return c.lead == 0 ? std::string() : std::string(c.lead, 'p') + line_end;
}

void open_in() {
  int fd;
  unsigned mode;
  if (!open_input("in.txt", &fd, &mode)) fail("in.txt cannot be opened");
  rd_init(&rd, fd);
}

// The concatenation holds no white space, so neither does any token.
void tokens_only(const Clean& clean) {
  open_in();
  std::string got, want = pad_then(clean, "");
  for (char c : clean.body)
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

void mixed(const uint8_t* data, std::size_t size, std::size_t bytes) {
  open_in();
  line_init(&line);
  float v[3] = {0.0f, 0.0f, 0.0f};
  float* const pv[3] = {&v[0], &v[1], &v[2]};
  std::size_t steps = 0;
  while (rd_peek(&rd) >= 0) {
    // A step that finds no number or no separator reads a token instead,
    // so every step takes a byte; more steps would be a reader that is stuck.
    if (steps > bytes + 16) fail("the reader does not end");
    unsigned op = data[steps % size] % 6u;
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

void copied(const Clean& clean) {
  open_in();
  int out;
  if (!create_output("out.txt", 0644, &out)) fail("out.txt cannot be made");
  wr_init(&wr, out);
  while (rd_peek(&rd) >= 0) copy_line(&rd, &wr);
  if (!wr_flush(&wr) || !finish_output(out)) fail("out.txt cannot be written");
  close_file(rd.fd);
  std::string got, want = pad_then(clean, "\r\n");
  for (char c : clean.body) {
    if (c == '\n') want.push_back('\r');
    want.push_back(c);
  }
  if (!scratch::get("out.txt", &got) || got != want) fail("the copy is not the data with CR LF");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static bool ready = scratch::enter();
  (void)ready;
  scratch::put("in.txt", scratch::padded(data, size));
  std::size_t lead = scratch::pad_length(data, size);
  const Clean clean = lead == 0 ? cleaned(0, data, size) : cleaned(lead, data + 1, size - 1);
  tokens_only(clean);
  if (size > 0) mixed(data, size, clean.lead + clean.body.size());
  copied(clean);
  return 0;
}
