// The exchange-file generator: every choice is one byte of the input.

#include "exchange_gen.h"

#include <cstddef>
#include <cstdint>

namespace gen {

namespace {

// The edges: the largest float and the first values that round past it,
// the smallest normal and subnormal floats and the values that round to 0
// or to them, exact halves between floats, values beyond the double range,
// and the words with their near misses.
const char* const kEdges[] = {
    "3.4028235e38", "3.40282347e+38", "3.4028236e38", "-3.4028235e38", "3.40282357e38",
    "340282356779733661637539395458142568448", "1.17549435e-38", "1.1754942e-38",
    "1.4e-45", "-1.4e-45", "7.006e-46", "7e-46", "0.7e-45", "2.8e-45", "1e38", "1e39",
    "-1e39", "1e308", "1.7976931348623157e308", "1e309", "-1e309", "4.9e-324", "2e-324",
    "1e-400", "1e99999999", "16777216", "16777217", "16777219", "0.1", "0.3",
    "1.00000006", "1.0000000596046448", "33554431", "9007199254740993",
    "123456789012345678901", "0.000000000000000000000001", "+INF", "-INF", "+NAN",
    "-NAN", "INF", "NAN", "+IN", "-NA", "+INFX", "+NANA", "+inf", "+Inf", "0", "-0",
    "+0", "00", "-0.0e0", "1e", "1e+", "1E-", "-e1", ".5", "5.", ".", "-.", "+.e3",
    "-.5e-3", "0x10", "1,5", "1.5.5", "--1", "+-1", "1e0001", "1e-0045", "10e37",
};
constexpr unsigned kNumEdges = sizeof kEdges / sizeof kEdges[0];

const char* const kPositioned[] = {"pt", "ci", "ch", "cv", "cs", "cr", "co", "cp", "ct"};
const char* const kAttributes[] = {"lg", "ly", "lt", "lc", "cn", "pn"};

std::string digits(Bytes* b, unsigned n) {
  std::string s;
  for (unsigned i = 0; i < n; i++) s.push_back(static_cast<char>('0' + b->below(10)));
  return s;
}

// A byte of a text: mostly printable ASCII, some Shift-JIS pairs and odd
// bytes.
void text_byte(std::string* s, Bytes* b) {
  unsigned c = b->byte();
  if (c < 160) {
    s->push_back(static_cast<char>(' ' + c % 95));
  } else if (c < 230) {
    // A lead byte (0x81 to 0x9F, 0xE0 to 0xFC) and a trail byte, which may
    // be '#', a digit, a space or a line feed's neighbour.
    unsigned lead = c % 2 == 0 ? 0x81 + c % 31 : 0xE0 + c % 29;
    s->push_back(static_cast<char>(lead));
    s->push_back(static_cast<char>(0x40 + b->below(189)));
  } else {
    const char odd[] = {'\t', '\v', '\f', '\r', 0x1A, 0, static_cast<char>(0x80),
                        static_cast<char>(0xA0), static_cast<char>(0xFD), '#', '\\'};
    s->push_back(odd[c % sizeof odd]);
  }
}

std::string text(Bytes* b, unsigned n) {
  std::string s;
  for (unsigned i = 0; i < n && !b->empty(); i++) text_byte(&s, b);
  return s;
}

struct Style {
  bool crlf, mixed;
};

std::string eol(const Style& st, Bytes* b) {
  bool crlf = st.mixed ? (b->byte() & 1) != 0 : st.crlf;
  return crlf ? "\r\n" : "\n";
}

// White space between the numbers of a record: mostly one space.
std::string gap(const Style& st, Bytes* b) {
  switch (b->below(16)) {
    case 0:
      return "\t";
    case 1:
      return eol(st, b);
    case 2:
      return "   ";
    case 3:
      return "";
    default:
      return " ";
  }
}

// White space and a number. (Each call takes bytes, so each is a statement
// of its own: the operands of one expression may be evaluated in any order,
// and a replay built by another compiler must make the same file.)
void spaced_number(std::string* s, const Style& st, Bytes* b) {
  *s += gap(st, b);
  *s += number(b);
}

std::string group_value(Bytes* b) {
  switch (b->below(8)) {
    case 0:
      return "";
    case 1:
      return "0x" + std::string(1, "0123456789abcdefABCDEF"[b->below(22)]);
    case 2:
      return "-" + std::to_string(b->below(3));
    case 3:
      return std::to_string(16 + b->below(4)) + "xyz";  // past the groups
    case 4:
      return "+" + std::string(1, "0123456789ABCDEF"[b->below(16)]);
    case 5:
      return digits(b, 1 + b->below(12));  // the value text is cut
    default:
      return std::string(1, "0123456789abcdef"[b->below(16)]);
  }
}

std::string rest(Bytes* b) {
  switch (b->below(8)) {
    case 0:
      return "";
    case 1:
      return " " + number(b);
    case 2:
      return " #";
    case 3:
      return " " + text(b, 600 + b->below(64));  // past the line's own array
    default:
      return " " + text(b, b->below(40));
  }
}

void header(std::string* s, const Style& st, Bytes* b) {
  unsigned items = 1 + b->below(10);
  for (unsigned i = 0; i < items && !b->empty(); i++) {
    switch (b->below(14)) {
      case 0:
      case 1: {
        *s += "hs";
        unsigned n = b->below(4) == 0 ? b->below(18) : 16;
        for (unsigned k = 0; k < n; k++) spaced_number(s, st, b);
        break;
      }
      case 2:
      case 3:
        *s += "hp1";
        spaced_number(s, st, b);
        spaced_number(s, st, b);
        break;
      case 4:
      case 5:
        *s += "hp2";
        spaced_number(s, st, b);
        spaced_number(s, st, b);
        break;
      case 6:
      case 7:
        *s += "lg" + group_value(b);
        break;
      case 8:
        *s += kAttributes[b->below(6)];
        *s += text(b, b->below(12));
        break;
      case 9:
        *s += "#" + text(b, 1 + b->below(8));  // a "#" token, but no separator line
        break;
      case 10:
        *s += text(b, b->below(30));
        break;
      case 11:
        break;  // an empty line
      case 12:
        *s += "hs";  // scales taken from the tokens that follow
        break;
      default:
        *s += b->take(b->below(8));
        break;
    }
    *s += eol(st, b);
  }
  // The separator, mostly; a "#" without its line feed at the end, or none.
  switch (b->below(16)) {
    case 0:
      break;
    case 1:
      *s += "#";
      return;
    case 2:
      *s += "# ";
      break;
    default:
      *s += "#";
      break;
  }
  *s += eol(st, b);
}

void body(std::string* s, const Style& st, Bytes* b) {
  while (!b->empty()) {
    switch (b->below(16)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4: {
        *s += number(b);
        for (int k = 0; k < 3; k++) spaced_number(s, st, b);
        break;
      }
      case 5:
      case 6:
      case 7:
      case 8: {
        *s += kPositioned[b->below(9)];
        if (b->below(4) == 0) *s += text(b, 1 + b->below(4));  // a longer token
        unsigned n = b->below(8) == 0 ? b->below(3) : 2;
        for (unsigned k = 0; k < n; k++) spaced_number(s, st, b);
        *s += rest(b);
        break;
      }
      case 9:
        *s += "lg" + group_value(b);
        break;
      case 10:
        *s += kAttributes[b->below(6)];
        *s += text(b, b->below(6));
        break;
      case 11:
        *s += text(b, 1 + b->below(12));
        break;
      case 12:
        *s += "#";
        break;
      case 13:
        *s += b->below(2) == 0 ? "\r" : "\x1a";
        break;
      case 14:
        break;
      default:
        *s += number(b);  // a record cut short
        spaced_number(s, st, b);
        break;
    }
    *s += eol(st, b);
  }
}

}  // namespace

std::string number(Bytes* b) {
  unsigned c = b->byte();
  if (c < 96) return kEdges[c % kNumEdges];
  std::string sign = c % 3 == 0 ? "-" : (c % 7 == 0 ? "+" : "");
  switch (c % 6) {
    case 0:
      return sign + digits(b, 1 + b->below(4));
    case 1: {
      std::string int_part = digits(b, 1 + b->below(8));
      return sign + int_part + "." + digits(b, b->below(8));
    }
    case 2:
      return sign + "." + digits(b, 1 + b->below(8));
    case 3: {
      std::string e = b->below(2) == 0 ? "e" : "E";
      std::string es = b->below(3) == 0 ? "-" : (b->below(2) == 0 ? "+" : "");
      std::string mantissa = digits(b, 1 + b->below(9));
      return sign + mantissa + e + es + digits(b, b->below(4));
    }
    case 4: {
      // More digits than a double tells apart, or than the reader keeps.
      unsigned n = 20 + b->below(40);
      if (b->below(4) == 0) n *= 25;
      std::string run = sign + digits(b, n);
      return b->below(2) == 0 ? run : run + "e-" + digits(b, 2);
    }
    default:
      return sign + std::to_string(b->below(256));
  }
}

std::string exchange(Bytes* b) {
  unsigned c = b->byte();
  Style st{(c & 1) != 0, (c & 2) != 0};
  std::string s;
  if ((c & 0x18) == 0x18) s += text(b, b->below(8));  // bytes before the header
  header(&s, st, b);
  body(&s, st, b);
  if ((c & 0x20) != 0) {
    s += "\x1a";  // the end of the data, with bytes behind it
    if ((c & 0x40) != 0) s += "1 2 3 4\r\n#\r\n";
  }
  return s;
}

std::string option(Bytes* b) {
  static const char kLetters[] = "xymnXYMNxymnzq/?";
  std::string letter(1, kLetters[b->below(16)]);
  unsigned c = b->byte();
  std::string value;
  switch (c % 8) {
    case 0:
    case 1:
    case 2:
      // A count stays small; a pitch may be anything.
      if (letter == "m" || letter == "n" || letter == "M" || letter == "N") {
        static const char* const kCounts[] = {"0", "1", "2", "3", "-1", "-32768", "65537",
                                              "65536", "-65535", "+2", " 1", "2x", "1e3",
                                              "", "abc", "0003"};
        value = kCounts[c / 8 % 16];
      } else {
        value = number(b);
      }
      break;
    case 3:
      value = "/" + std::string(1, kLetters[b->below(16)]);  // /x/y
      break;
    case 4:
      value = " " + number(b);
      break;
    case 5:
      return text(b, b->below(12));  // no option
    case 6:
      return b->below(2) == 0 ? "-" + letter + number(b) : letter + number(b);
    default:
      value = number(b);
      value += text(b, b->below(4));
      break;
  }
  return "/" + letter + value;
}

void stretch(std::string* s, Bytes* b) {
  // Mostly nothing, or a few hundred to twelve thousand: longer than a
  // token, than a line's own array, than many reads. (The reader's buffer
  // ends where a read ends, which the targets choose apart from this.)
  static const std::size_t kTimes[64] = {300, 800, 3000, 260, 1200, 5000, 600, 12000};
  std::size_t times = kTimes[b->below(64)];
  std::size_t at = b->word();
  if (times == 0 || s->empty()) return;
  at %= s->size();
  // A long run of digits in a header costs the reader a scan of the whole
  // run for every 256 bytes of it, which keeps the fuzzing slow; its
  // regression input shows that once (fuzz/regressions/reader).
  char c = (*s)[at];
  if (c >= '0' && c <= '9' && times > 3000) times = 3000;
  s->insert(at, times, c);
}

}  // namespace gen
