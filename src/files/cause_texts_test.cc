// The cause line in each language: the failures as the file layer notes
// them, in Japanese from the table beside their English, with the system's
// reason given; and the table's rows found from the English they make.

#include "files/cause_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "files/shared.h"

namespace {

std::string japanese_line(const char* reason) {
  char line[1024];
  std::size_t n = files_shared::cause_line(line, sizeof line, lang_japanese, reason);
  return std::string(line, n);
}

std::string english_line(const char* reason) {
  char line[1024];
  std::size_t n = files_shared::cause_line(line, sizeof line, lang_english, reason);
  return std::string(line, n);
}

TEST(CauseLine, TheProgramsWordsInJapaneseBesideTheSystemsReason) {
  files_shared::forget_failure();
  files_shared::note("jwc_temp.txt", "cannot open", 2);
  EXPECT_EQ(japanese_line("指定されたファイルが見つかりません"),
            "plexar: jwc_temp.txt を開けません: 指定されたファイルが見つかりません\n");
  EXPECT_EQ(english_line("The system cannot find the file specified"),
            "plexar: jwc_temp.txt: cannot open: The system cannot find the file specified\n");
}

TEST(CauseLine, ItsOwnReasonsInJapaneseToo) {
  struct Case {
    void (*note)();
    const char* japanese;
  } cases[] = {
      {[] { files_shared::note("temp.txt", "cannot remove", 0, "it is a directory"); },
       "plexar: temp.txt を削除できません: フォルダーです\n"},
      {[] { files_shared::note_not_regular("jwc_temp.txt"); },
       "plexar: jwc_temp.txt を開けません: 通常のファイルではありません\n"},
      {[] { files_shared::note_lock_held(); },
       "plexar: . をロックできません: ほかの plexar が 30 秒間続けてフォルダーをロックしていました\n"},
      {[] { files_shared::note_changed("jwc_temp.txt", files_shared::ch_attributes); },
       "plexar: jwc_temp.txt を置き換えませんでした: plexar が開いた後に、ほかのプログラムが"
       "属性を変更しました\n"},
      {[] { files_shared::note_displaced("temp.txt", true); },
       "plexar: temp.txt の名前を変更しませんでした: plexar が書き込んでいる間に、ほかの"
       "プログラムが削除しました\n"},
  };
  for (const Case& c : cases) {
    files_shared::forget_failure();
    c.note();
    EXPECT_EQ(japanese_line("unused"), c.japanese);
  }
}

TEST(CauseLine, TheReplacementNamesBothFilesAndWhereTheResultIs) {
  files_shared::forget_failure();
  files_shared::note_cannot_replace("temp.txt", "jwc_temp.txt", 5);
  files_shared::note_result_in("temp.txt");
  EXPECT_EQ(japanese_line("アクセスが拒否されました"),
            "plexar: jwc_temp.txt を temp.txt で置き換えられません: アクセスが拒否されました"
            "（結果は temp.txt にあります）\n");
  EXPECT_EQ(english_line("Access is denied"),
            "plexar: cannot replace jwc_temp.txt with temp.txt: Access is denied; the result is "
            "in temp.txt\n");
}

TEST(CauseTexts, AFilledInJapaneseTextTakesNoSpaceBesideJapanese) {
  // A file that is neither of the run's two has a name of words.
  char out[256];
  ASSERT_TRUE(cause_japanese("a file: cannot read", out, sizeof out));
  EXPECT_STREQ(out, "ファイルを読み込めません");
  ASSERT_TRUE(cause_japanese("error 1234", out, sizeof out));
  EXPECT_STREQ(out, "エラー 1234");
}

TEST(CauseTexts, EveryRowIsFoundFromTheEnglishItMakes) {
  for (std::size_t k = 0; k < kCauseTextCount; k++) {
    const CauseText& t = kCauseTexts[k];
    // The English with a name in the place of each placeholder, and the
    // Japanese with the same name there.
    std::string english, japanese;
    for (const char* p = t.english; *p != '\0'; p++) {
      if (p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
        english += "x.txt";
        p++;
      } else {
        english += *p;
      }
    }
    for (const char* p = t.japanese; *p != '\0'; p++) {
      if (p[0] == '%' && p[1] == 's') {
        japanese += "x.txt";
        p++;
      } else {
        japanese += *p;
      }
    }
    char out[512];
    EXPECT_TRUE(cause_japanese(english.c_str(), out, sizeof out)) << english;
    EXPECT_EQ(out, japanese) << english;
  }
}

TEST(CauseTexts, AnUnknownTextStaysEnglish) {
  char out[64];
  EXPECT_FALSE(cause_japanese("x.txt: cannot frobnicate", out, sizeof out));
  EXPECT_STREQ(out, "x.txt: cannot frobnicate");
  // Cut to the room there is, never past it.
  char small[8];
  EXPECT_FALSE(cause_japanese("x.txt: cannot frobnicate", small, sizeof small));
  EXPECT_STREQ(small, "x.txt: ");
}

}  // namespace
