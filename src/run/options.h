// The command line: the options /x /y /m /n and the requests beside them
// (help, version, --ask), read by the rules the host's command lines have
// always followed, and the usage text.
#ifndef PLEXAR_RUN_OPTIONS_H_
#define PLEXAR_RUN_OPTIONS_H_

#include <cstddef>
#include <cstdint>

struct Options {
  double hixf, hiyf;
  int16_t noxi, noyi;
};

enum Parsed {
  ps_run,
  ps_help,      // /? -? -h or --help, anywhere: the usage text, nothing else
  ps_version,   // --version anywhere (and no help request)
  ps_ask,       // --ask anywhere: the four values are asked for on the console
  ps_overflow,  // a pitch too large for a double
};

/// The option letters in the order of OptionTexts, and of the questions of
/// --ask.
inline constexpr char kOptionLetters[] = "xymn";
constexpr int kOptionCount = 4;

/// The value text that each option's value was read from, as the option
/// reader cut it (at most ten characters), or the empty text and given
/// false for an option that was not given.
struct OptionTexts {
  char text[kOptionCount][11];
  bool given[kOptionCount];
};

/// Reads /x /y /m /n from the arguments after the program name, last to
/// first, so that the first occurrence of an option wins. Arguments that
/// are no option are ignored. The texts the values came from go to *t,
/// unless t is null.
Parsed parse_options(int argc, char** argv, Options* o, OptionTexts* t = nullptr);

/// Whether the reader ignores the argument: it is no option (its first two
/// characters are not /x, /y, /m or /n, in either case) and no request.
bool ignored_word(const char* arg);

/// Whether s (n bytes) is a pitch that /x or /y would read whole: at most
/// ten characters, every one of them part of one finite number.
bool whole_pitch(const char* s, std::size_t n);
/// Whether s (n bytes) is a count that /m or /n would read whole, from 0 to
/// 32767: at most ten characters, an optional sign and digits only.
bool whole_count(const char* s, std::size_t n);

/// The usage text, without the exit statuses (kUsageExitStatus, run.h), in
/// English and in Japanese (UTF-8).
extern const char kUsage[];
extern const char kUsageJapanese[];

#endif  // PLEXAR_RUN_OPTIONS_H_
