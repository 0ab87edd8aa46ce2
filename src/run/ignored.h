// The arguments that the option reader ignores. Each is ignored as it
// always was, and gets one line on standard error that names it and shows
// the form of an option it was likely meant as: a Unix habit (-x50), a
// value apart from its letter (/x 50), an option typed with the input
// method on (／ｘ５０), or any other word. The lines are in the user's
// language, as every text that has a Japanese form (language/language.h).
#ifndef PLEXAR_RUN_IGNORED_H_
#define PLEXAR_RUN_IGNORED_H_

#include <cstddef>

/// What an ignored argument likely meant.
enum Hint {
  hn_form,        // an option in another form: -x50, --x50, x50
  hn_full_width,  // an option in full-width characters: ／ｘ５０
  hn_no_value,    // a value after an option that has none: the 50 of /x 50
  hn_other,       // any other word
  hn_count,
};

/// The hint for the ignored argument arg, given the arguments before and
/// after it (nullptr where there is none), all three in UTF-8. form gets
/// the option it was likely meant as (cap bytes, ASCII), such as /x50, or
/// /xPITCH when its value is not to be seen; nothing for hn_other.
Hint ignored_hint(const char* arg, const char* prev, const char* next, char* form,
                  std::size_t cap);

/// Writes the line of every argument after the program name that the
/// reader ignores, in the order given.
void say_ignored(int argc, char** argv);

#endif  // PLEXAR_RUN_IGNORED_H_
