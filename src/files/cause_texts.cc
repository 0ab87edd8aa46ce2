// The cause line's texts in both languages, and the translation.

#include "files/cause_texts.h"

#include <cstring>

// The operation that failed comes after the file's name and a colon in
// English; the Japanese puts the name first, then the particle.
constexpr CauseText kCauseTexts[] = {
    // What could not be done with a file, "FILE: cannot open".
    {"%s: cannot open", "%s を開けません"},
    {"%s: cannot create", "%s を作成できません"},
    {"%s: cannot remove", "%s を削除できません"},
    {"%s: cannot lock", "%s をロックできません"},
    {"%s: cannot read", "%s を読み込めません"},
    {"%s: cannot write", "%s に書き込めません"},
    {"%s: cannot sync", "%s のディスクへの書き込みを完了できません"},
    {"%s: cannot close", "%s を閉じられません"},
    {"%s: cannot seek", "%s の読み書きの位置を移動できません"},
    {"%s: cannot check", "%s を確認できません"},
    {"%s: cannot set permissions", "%s のアクセス許可を設定できません"},
    {"%s: cannot follow its links", "%s のリンクをたどれません"},
    {"%s: not replaced", "%s を置き換えませんでした"},
    {"%s: not renamed", "%s の名前を変更しませんでした"},
    // An operation that names its files itself.
    {"cannot replace %s with %s", "%s を %s で置き換えられません"},
    // The program's own reasons, where the system gives none.
    {"not a regular file", "通常のファイルではありません"},
    {"it is a directory", "フォルダーです"},
    {"it is %s itself, under another name", "%s と同じファイルです（名前が違うだけです）"},
    {"%s is a link that leads through it", "%s が、この名前を通るリンクです"},
    {"other runs of plexar kept the directory locked for %d s",
     "ほかの plexar が %s 秒間続けてフォルダーをロックしていました"},
    {"another program has changed it since plexar opened it",
     "plexar が開いた後に、ほかのプログラムが変更しました"},
    {"another program has changed its attributes since plexar opened it",
     "plexar が開いた後に、ほかのプログラムが属性を変更しました"},
    {"another program has put another file in its place since plexar opened it",
     "plexar が開いた後に、ほかのプログラムが別のファイルに置き換えました"},
    {"another program has removed it since plexar opened it",
     "plexar が開いた後に、ほかのプログラムが削除しました"},
    {"another program has removed it while plexar wrote it",
     "plexar が書き込んでいる間に、ほかのプログラムが削除しました"},
    {"another program has replaced it while plexar wrote it",
     "plexar が書き込んでいる間に、ほかのプログラムが置き換えました"},
    {"the system wrote nothing", "システムが 1 バイトも書き込みませんでした"},
    // What the user should know beyond the reason.
    {"; the result is in %s", "（結果は %s にあります）"},
    // A system's error code without a text of the system's.
    {"error %d", "エラー %s"},
    // What is no file of the run's: a file that is neither of its two, the
    // standard output of a help text that cannot be written.
    {"a file", "ファイル"},
    {"standard output", "標準出力"},
};
constexpr std::size_t kCauseTextCount = sizeof kCauseTexts / sizeof kCauseTexts[0];

namespace {

constexpr bool placeholder(const char* p) { return p[0] == '%' && (p[1] == 's' || p[1] == 'd'); }

constexpr int placeholders(const char* s) {
  int n = 0;
  for (; *s != '\0'; s++)
    if (placeholder(s)) n++;
  return n;
}

// The most texts a row fills in.
constexpr int kMaxFills = 2;

// Every row has both forms, with as many texts to fill in.
constexpr bool every_row_whole() {
  for (const CauseText& t : kCauseTexts) {
    if (t.english == nullptr || t.japanese == nullptr || t.english[0] == '\0' ||
        t.japanese[0] == '\0' || placeholders(t.english) != placeholders(t.japanese) ||
        placeholders(t.english) > kMaxFills)
      return false;
  }
  return true;
}
static_assert(every_row_whole(), "every cause text needs its English and its Japanese");

struct Span {
  const char* at;
  std::size_t n;
};

// Whether text matches the pattern, each placeholder taking a non-empty
// part of it (the shortest that lets the rest match); the parts in fills.
bool match(const char* pattern, const char* text, Span* fills, int k) {
  if (*pattern == '\0') return *text == '\0';
  if (placeholder(pattern)) {
    if (k >= kMaxFills) return false;
    for (const char* end = text + 1; end <= text + std::strlen(text); end++) {
      fills[k] = {text, static_cast<std::size_t>(end - text)};
      if (match(pattern + 2, end, fills, k + 1)) return true;
    }
    return false;
  }
  return *pattern == *text && match(pattern + 1, text + 1, fills, k);
}

struct Out {
  char* start;
  char* p;
  std::size_t left;  // room, the closing zero byte kept aside
};

void put(Out* o, const char* s, std::size_t n) {
  if (n > o->left) n = o->left;
  std::memcpy(o->p, s, n);
  o->p += n;
  o->left -= n;
}

bool japanese_byte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// The English's row, written into out in Japanese, its placeholders filled
// with their parts of the English, each translated in turn (depth 0 only)
// where the table has it.
bool translate(const char* english, char* out, std::size_t cap, int depth) {
  for (const CauseText& row : kCauseTexts) {
    Span fills[kMaxFills];
    if (!match(row.english, english, fills, 0)) continue;
    Out o = {out, out, cap - 1};
    int k = 0;
    bool after_japanese = false;  // a filled-in text that ends in Japanese
    for (const char* p = row.japanese; *p != '\0';) {
      if (!placeholder(p)) {
        if (!(*p == ' ' && after_japanese)) put(&o, p, 1);
        after_japanese = false;
        p++;
        continue;
      }
      char part[160];
      std::size_t n = fills[k].n < sizeof part - 1 ? fills[k].n : sizeof part - 1;
      std::memcpy(part, fills[k].at, n);
      part[n] = '\0';
      k++;
      p += 2;
      char translated[320];
      const char* text = part;
      if (depth == 0 && translate(part, translated, sizeof translated, 1)) text = translated;
      if (japanese_byte(text[0]) && o.p > o.start && o.p[-1] == ' ') {
        o.p--;
        o.left++;
      }
      std::size_t len = std::strlen(text);
      put(&o, text, len);
      after_japanese = len > 0 && japanese_byte(text[len - 1]);
    }
    *o.p = '\0';
    return true;
  }
  std::size_t n = std::strlen(english);
  if (n > cap - 1) n = cap - 1;
  std::memcpy(out, english, n);
  out[n] = '\0';
  return false;
}

}  // namespace

bool cause_japanese(const char* english, char* out, std::size_t cap) {
  return cap > 0 && translate(english, out, cap, 0);
}
