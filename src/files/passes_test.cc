// The check that the host's second pass reads the first pass's bytes
// again: the digest does not depend on how the reads split the bytes, sees
// every changed byte, and host_read fails the read that shows a change.

#include "files/shared.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using files_shared::Digest;

uint64_t digest_in_pieces(const std::string& s, std::size_t piece) {
  Digest d;
  files_shared::digest_init(&d);
  for (std::size_t at = 0; at < s.size(); at += piece) {
    std::size_t n = std::min(piece, s.size() - at);
    files_shared::digest_add(&d, reinterpret_cast<const unsigned char*>(s.data()) + at, n);
  }
  return files_shared::digest_value(&d);
}

std::string sample(std::size_t n) {
  std::string s;
  const char pattern[] = "hp2 100 30\r\n#";
  for (std::size_t k = 0; k < n; k++)
    s += static_cast<char>(pattern[k % 13] + static_cast<char>(k / 13 % 3));
  return s;
}

TEST(Digest, TheSameWhateverTheReadsSplitTheBytes) {
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 1000u}) {
    std::string s = sample(n);
    uint64_t whole = digest_in_pieces(s, n == 0 ? 1 : n);
    for (std::size_t piece : {1u, 2u, 3u, 5u, 8u, 13u, 100u})
      EXPECT_EQ(digest_in_pieces(s, piece), whole) << n << " bytes in pieces of " << piece;
  }
}

TEST(Digest, EveryChangedByteAndEveryLengthShows) {
  std::string s = sample(100);
  uint64_t d = digest_in_pieces(s, 100);
  for (std::size_t at = 0; at < s.size(); at++) {
    for (int delta : {1, 0x40, 0x80, 0xFF}) {
      std::string t = s;
      t[at] = static_cast<char>(t[at] + delta);
      EXPECT_NE(digest_in_pieces(t, 100), d) << "byte " << at << " plus " << delta;
    }
  }
  // Zeros added or taken at the end, which the padding of a last word
  // would otherwise hide.
  for (std::size_t n = 1; n <= 9; n++) {
    EXPECT_NE(digest_in_pieces(s + std::string(n, '\0'), 100), d) << n << " zeros more";
    EXPECT_NE(digest_in_pieces(s.substr(0, s.size() - n), 100), d) << n << " bytes fewer";
  }
}

// The digest by ranges, over a file of two whole ranges and part of a
// third.
constexpr std::size_t kRange = files_shared::kDigestRange;

uint64_t file_digest_in_pieces(const std::string& s, std::size_t piece) {
  files_shared::FileDigest d;
  files_shared::file_digest_init(&d);
  for (std::size_t at = 0; at < s.size(); at += piece) {
    std::size_t n = std::min(piece, s.size() - at);
    files_shared::file_digest_add(&d, reinterpret_cast<const unsigned char*>(s.data()) + at, n);
  }
  EXPECT_EQ(files_shared::file_digest_count(&d), s.size());
  return files_shared::file_digest_value(&d);
}

// The ranges digested each on its own, the last first, as readers that
// take them in another order would.
uint64_t file_digest_by_ranges(const std::string& s) {
  uint64_t sum = 0;
  for (std::size_t k = (s.size() + kRange - 1) / kRange; k-- > 0;) {
    Digest d;
    files_shared::digest_init(&d);
    std::size_t n = std::min(kRange, s.size() - k * kRange);
    files_shared::digest_add(&d, reinterpret_cast<const unsigned char*>(s.data()) + k * kRange, n);
    sum += files_shared::range_term(&d, k);
  }
  return files_shared::file_value(sum, s.size());
}

TEST(FileDigest, TheSameInOrderInAnyPiecesAndRangeByRange) {
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, kRange - 1, kRange, kRange + 1,
                        2 * kRange + 1000}) {
    std::string s = sample(n);
    uint64_t whole = file_digest_in_pieces(s, n == 0 ? 1 : n);
    // Pieces that straddle the ends of the ranges in every way.
    for (std::size_t piece : {std::size_t{7}, std::size_t{4096}, kRange - 3, kRange + 5})
      EXPECT_EQ(file_digest_in_pieces(s, piece), whole) << n << " bytes in pieces of " << piece;
    EXPECT_EQ(file_digest_by_ranges(s), whole) << n << " bytes";
  }
}

TEST(FileDigest, ChangesAtTheEndsOfTheRangesShow) {
  const std::string s = sample(2 * kRange + 1000);
  const uint64_t d = file_digest_by_ranges(s);
  for (std::size_t at : {std::size_t{0}, kRange - 1, kRange, kRange + 1, 2 * kRange - 8,
                         2 * kRange, s.size() - 1}) {
    std::string t = s;
    t[at] = static_cast<char>(t[at] ^ 0x20);
    EXPECT_NE(file_digest_by_ranges(t), d) << "byte " << at;
    EXPECT_NE(file_digest_in_pieces(t, 4096), d) << "byte " << at;
  }
  // The first two ranges exchanged: each is a range of the file, in
  // another place.
  std::string swapped = s.substr(kRange, kRange) + s.substr(0, kRange) + s.substr(2 * kRange);
  ASSERT_NE(swapped, s);
  EXPECT_NE(file_digest_by_ranges(swapped), d);
  // A zero more at the end, and the last byte gone, in a range of its own.
  std::string whole_ranges = sample(2 * kRange);
  uint64_t w = file_digest_by_ranges(whole_ranges);
  EXPECT_NE(file_digest_by_ranges(whole_ranges + '\0'), w);
  EXPECT_NE(file_digest_by_ranges(whole_ranges.substr(0, 2 * kRange - 1)), w);
}

// host_read over a descriptor number that names the host's file: no file
// behind it is read, only the bytes handed in are looked at.
constexpr int kHostFd = 1000;

struct Passes : ::testing::Test {
  std::string first = sample(300);
  void SetUp() override {
    files_shared::forget_failure();
    files_shared::name_host(kHostFd, "jwc_temp.txt");
  }
  void TearDown() override {
    files_shared::forget(kHostFd);
    files_shared::forget_failure();
  }
  // The first pass reads the first n bytes in two reads, then the file is
  // rewound.
  void first_pass(std::size_t n) {
    EXPECT_EQ(files_shared::host_read(kHostFd, first.data(), 100), 100);
    EXPECT_EQ(files_shared::host_read(kHostFd, first.data() + 100, static_cast<long>(n - 100)),
              static_cast<long>(n - 100));
    files_shared::host_rewound();
  }
  long again(const std::string& s, std::size_t at, std::size_t n) {
    return files_shared::host_read(kHostFd, s.data() + at, static_cast<long>(n));
  }
};

TEST_F(Passes, TheSameBytesReadAgainInOtherPiecesPass) {
  first_pass(250);
  EXPECT_EQ(again(first, 0, 7), 7);
  EXPECT_EQ(again(first, 7, 200), 200);
  // This read goes past what the first pass read; the rest is body.
  EXPECT_EQ(again(first, 207, 93), 93);
  EXPECT_EQ(again(first, 300, 0), 0);
  EXPECT_FALSE(files_shared::failure.set);
}

TEST_F(Passes, AChangedByteFailsTheReadThatBringsItsEnd) {
  first_pass(250);
  std::string changed = first;
  changed[3] = 'x';
  EXPECT_EQ(again(changed, 0, 100), 100);
  EXPECT_EQ(again(changed, 100, 200), -1);
  ASSERT_TRUE(files_shared::failure.set);
  EXPECT_STREQ(files_shared::failure.what, "jwc_temp.txt: not replaced");
  EXPECT_STREQ(files_shared::failure.why, "another program has changed it since plexar opened it");
}

TEST_F(Passes, TheFileEndingBeforeTheFirstPassBytesFails) {
  first_pass(250);
  EXPECT_EQ(again(first, 0, 249), 249);
  EXPECT_EQ(again(first, 249, 0), -1);
  EXPECT_TRUE(files_shared::failure.set);
}

TEST_F(Passes, BytesChangedPastTheFirstPassAreNotLookedAt) {
  first_pass(250);
  std::string changed = first;
  changed[260] = 'x';
  EXPECT_EQ(again(changed, 0, 300), 300);
  EXPECT_FALSE(files_shared::failure.set);
}

TEST_F(Passes, OtherDescriptorsAreNotLookedAt) {
  first_pass(250);
  std::string other = sample(10);
  EXPECT_EQ(files_shared::host_read(kHostFd + 1, other.data(), 10), 10);
  EXPECT_EQ(files_shared::host_read(kHostFd + 1, other.data(), 0), 0);
  EXPECT_FALSE(files_shared::failure.set);
}

}  // namespace
