// Every text of the cause line in English, the program's own words, and in
// Japanese beside it, in one table (cause_texts.cc), and the translation
// of a line's parts by it. A text is found by its English as the failure
// noted it: a %s or %d of the English stands for any text (a file's name,
// a number), which takes the place of the same %s in the Japanese, in
// order. Every text noted must have its row: the test
// tests/texts/cause_texts.sh finds the texts in the sources of src/files
// and fails for one that has none, and the table itself cannot hold a row
// without both forms.
#ifndef PLEXAR_FILES_CAUSE_TEXTS_H_
#define PLEXAR_FILES_CAUSE_TEXTS_H_

#include <cstddef>

struct CauseText {
  const char* english;
  const char* japanese;
};

/// The table, and its length.
extern const CauseText kCauseTexts[];
extern const std::size_t kCauseTextCount;

/// The Japanese of the English text (UTF-8, into out, cap bytes, always
/// ended by a zero byte): the row it matches, filled with what its
/// placeholders matched, each of those translated in turn when it is a
/// text of the table itself. A half-width space beside a filled-in text
/// is dropped where that text ends or begins in Japanese. False, the
/// English copied as it is, when no row matches.
bool cause_japanese(const char* english, char* out, std::size_t cap);

#endif  // PLEXAR_FILES_CAUSE_TEXTS_H_
