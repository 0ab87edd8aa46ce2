#include <gtest/gtest.h>

#include <string>

#include "console/sjis.h"
#include "language/language.h"

namespace {

std::string to_utf8(const std::string& sjis, std::size_t cap) {
  std::string all;
  std::size_t at = 0;
  char out[64];
  while (at < sjis.size()) {
    std::size_t used = 0;
    std::size_t k = sjis_to_utf8(sjis.data() + at, sjis.size() - at, out, cap, &used);
    if (used == 0) return all + "<stuck>";
    all.append(out, k);
    at += used;
  }
  return all;
}

// Expected bytes are the UTF-8 forms from the Unicode tables.
TEST(SjisToUtf8, TheProgramsCharactersAndStrayBytes) {
  const struct {
    const char* sjis;
    const char* utf8;
  } cases[] = {
      {"Plexar  %4d", "Plexar  %4d"},
      {"\x81\x99", "\xE2\x98\x86"},  // WHITE STAR
      {"\x83\x74", "\xE3\x83\x95"},  // FU
      {"\x83\x40", "\xE3\x82\xA1"},  // small A
      {"\x83\x43", "\xE3\x82\xA4"},  // I
      {"\x83\x8B", "\xE3\x83\xAB"},  // RU
      {"\x8B\x4C", "\xE8\xA8\x98"},  // KI, to record
      {"\x98\x5E", "\xE9\x8C\xB2"},  // ROKU, record
      // The label, whole.
      {"\x83\x74\x83\x40\x83\x43\x83\x8B\x8B\x4C\x98\x5E ",
       "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE8\xA8\x98\xE9\x8C\xB2 "},
      // The title, whole.
      {"       \x81\x99\x81\x99\x81\x99  Plexar  \x81\x99\x81\x99\x81\x99",
       "       \xE2\x98\x86\xE2\x98\x86\xE2\x98\x86  Plexar  "
       "\xE2\x98\x86\xE2\x98\x86\xE2\x98\x86"},
      // A double-byte character the program does not use: one U+FFFD.
      {"a\x82\xA0z", "a\xEF\xBF\xBDz"},
      // Its trail byte in the ASCII range is not taken as a letter.
      {"\x81\x41", "\xEF\xBF\xBD"},
      // A half-width katakana byte, and a lead byte at the very end.
      {"\xB1", "\xEF\xBF\xBD"},
      {"x\x83", "x\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_utf8(c.sjis, 64), c.utf8) << "input " << c.sjis;
  }
}

// Converted in pieces, the text comes out the same: no character is cut.
TEST(SjisToUtf8, SmallOutputTakesWholeCharacters) {
  const std::string title =
      "       \x81\x99\x81\x99\x81\x99  Plexar  \x81\x99\x81\x99\x81\x99";
  const std::string whole = to_utf8(title, 64);
  for (std::size_t cap = 3; cap <= 8; cap++)
    EXPECT_EQ(to_utf8(title, cap), whole) << "cap " << cap;

  // With room for three bytes, "a" and the star do not both fit.
  char out[3];
  std::size_t used = 0;
  EXPECT_EQ(sjis_to_utf8("a\x81\x99", 3, out, sizeof out, &used), 1u);
  EXPECT_EQ(used, 1u);
}

// The bytes of a field that fit in the columns left to it on row 1.
TEST(SjisFit, WholeCharactersOnly) {
  const char title[] = "       \x81\x99\x81\x99\x81\x99  Plexar  \x81\x99\x81\x99\x81\x99";
  const char label[] = "\x83\x74\x83\x40\x83\x43\x83\x8B\x8B\x4C\x98\x5E ";
  const struct {
    const char* text;
    int cols;
    std::size_t bytes;
  } cases[] = {
      {title, 29, 29},  // the whole title, 29 columns
      {title, 100, 29},
      {title, 28, 27},  // the last star needs two columns: left out, not cut
      {title, 24, 23},  // up to "  Plexar  ", no star behind it
      {title, 25, 25},  // one star behind it
      {title, 20, 20},  // "  Plexa"
      {title, 8, 7},    // the spaces only
      {title, 7, 7},
      {title, 1, 1},
      {title, 0, 0},
      {title, -5, 0},   // a field that starts beyond the screen
      {label, 13, 13},  // columns 50 to 62
      {label, 12, 12},  // width 61: the space is cut
      {label, 11, 10},  // width 60: the sixth character is left out
      {label, 1, 0},    // width 50: not even the first one
      {"   4", 4, 4},  // the counter at columns 70 to 73
      {"   4", 3, 3},  // width 72: the digit is cut
      {"10000", 4, 4},  // a five-digit counter on 73 columns
      {"x\x83", 2, 2},  // a lead byte at the very end counts as one byte
  };
  for (const auto& c : cases) {
    std::size_t n = std::char_traits<char>::length(c.text);
    EXPECT_EQ(sjis_fit(c.text, n, c.cols), c.bytes) << "\"" << c.text << "\" in " << c.cols;
  }
}

TEST(SjisCodeset, NamesTheCLibrariesReport) {
  const struct {
    const char* name;
    bool sjis;
  } cases[] = {
      {"SHIFT_JIS", true},  // glibc, ja_JP.SJIS
      {"shift_jis", true},
      {"SHIFT-JIS", true},
      {"SJIS", true},  // the BSDs and macOS
      {"SHIFT_JISX0213", true},
      {"CP932", true},
      {"WINDOWS-31J", true},
      {"MS_KANJI", true},
      {"UTF-8", false},
      {"ANSI_X3.4-1968", false},  // glibc, the C locale
      {"EUC-JP", false},
      {"SJIS2", false},  // a longer name is another one
      {"SJI", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sjis_codeset(c.name), c.sjis) << c.name;
}

}  // namespace
