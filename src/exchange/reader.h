// The input stream of the exchange file: bytes through one buffer, with
// every CR dropped and the data ended at the first Ctrl-Z; tokens, numbers,
// rests of lines and the separator line read from it. The syntax of the
// numbers and their conversion are numbers.h's; the file itself is opened
// by the caller.
#ifndef PLEXAR_EXCHANGE_READER_H_
#define PLEXAR_EXCHANGE_READER_H_

#include <cstddef>

#include "exchange/numbers.h"

constexpr std::size_t kTokenMax = 256;    // longer tokens are cut
/// Short tokens and short rests of lines are copied kShortCopy bytes at a
/// time, whatever their length, instead of by a call; the buffers have
/// that much room behind their contents.
constexpr std::size_t kShortCopy = 32;
/// Every read of a file asks for this many bytes, wherever the reading
/// stands, so that the reads of the host's file are the same calls
/// whoever reads it (one thread, or the body's threads, body/work.h).
constexpr std::size_t kReadBuf = 1 << 18;
/// A read goes behind the unread bytes, of which there are at most this
/// many (a token's worth): rd_more is called when they are used up, or
/// when a token needs more of them.
constexpr std::size_t kReadKeep = kTokenMax;

struct Reader;
/// Where a reader's bytes come from instead of a file: called where
/// rd_more would read. It puts more bytes behind the unread ones (moving
/// those as it needs, keeping a NUL behind the valid bytes) and returns
/// true, or returns false when none come now, setting end and failed as a
/// file's end or a failed read would. Its bytes are free of CR and cut at
/// Ctrl-Z already.
using ReaderSource = bool (*)(Reader* r, void* arg);

/// The input stream: a file descriptor read through a large buffer, or a
/// source. Every CR is removed and the data ends at the first Ctrl-Z as
/// the buffer is filled, so the readers below never see either byte. A NUL
/// always follows the valid bytes (buf[len]), so that a scan for the end
/// of white space or of a number stops there without counting.
struct Reader {
  unsigned char* buf;  // own, or the source's
  int fd;
  std::size_t pos, len;
  bool end;       // no more bytes will come
  bool failed;    // a read returned an error
  ReaderSource source;  // nullptr: the file fd
  void* source_arg;
  NumText text;   // a long number's digits
  unsigned char own[kReadKeep + kReadBuf + kShortCopy + 1];
};

/// A token: at most kTokenMax bytes, NUL-terminated; len counts bytes.
/// When the token is one short number all through (the first token of a
/// line segment), next_token may have its value too, as token_number gives
/// it; token_value gives it either way.
struct Token {
  std::size_t len;
  bool is_number;
  double number;
  char s[kTokenMax + kShortCopy];
};

/// A rest of line, kept whole up to and including its line feed. It starts in
/// the small array and moves to the heap only for a longer line; the heap
/// buffer is kept for later lines. Either holds at least kShortCopy bytes.
struct Line {
  char* p;
  std::size_t len, cap;
  char small[512];
};

/// A reader of the file fd through its own buffer.
void rd_init(Reader* r, int fd);
/// A reader of the n bytes at buf (followed by a NUL and kShortCopy
/// readable bytes) and of whatever source gives when they are used up.
void rd_init_source(Reader* r, unsigned char* buf, std::size_t n, ReaderSource source,
                    void* arg);
/// Moves the unread bytes to the front of the buffer and reads more behind
/// them, or asks the source; false when nothing more came (the end of the
/// data, or a failure).
bool rd_more(Reader* r);

/// Takes the CR bytes out of p[0..n) and cuts it at the first Ctrl-Z, as
/// every read of a file is; returns the new length, *ctrlz true when a
/// Ctrl-Z ended the data.
std::size_t rd_clean(unsigned char* p, std::size_t n, bool* ctrlz);

/// Next byte without taking it, or -1 at the end of the data.
inline int rd_peek(Reader* r) {
  if (r->pos == r->len && !rd_more(r)) return -1;
  return r->buf[r->pos];
}

/// Skips white space; false when only white space or nothing is left.
bool rd_skip_space(Reader* r);

/// Skips white space and takes the longest run of other bytes, cut after
/// kTokenMax bytes (the rest then starts the next token). False when only
/// white space or nothing is left.
bool next_token(Reader* r, Token* t);

/// The token's leading number, as token_number gives it.
inline double token_value(const Token* t) {
  return t->is_number ? t->number : token_number(t->s);
}

/// Skips white space and reads one number into *v, rounded to single
/// precision. On failure *v keeps its value; what was read stays read and
/// the first byte that does not fit stays unread.
bool next_number(Reader* r, float* v);

/// Reads up to n numbers into v[0..n); the first failure ends the group, it
/// and the rest keep their values. Returns how many were read.
int next_numbers(Reader* r, float* const* v, int n);

/// Takes everything up to and including the next line feed into *l (any
/// length). When the data ends first, a line feed is supplied, so the text
/// always ends with one. False when the buffer cannot grow.
bool rest_of_line(Reader* r, Line* l);

/// At the start of a line: true when it is exactly "#" and its line feed,
/// which are then taken. Otherwise nothing is taken.
bool at_separator(Reader* r);

void line_init(Line* l);
void line_free(Line* l);

#endif  // PLEXAR_EXCHANGE_READER_H_
