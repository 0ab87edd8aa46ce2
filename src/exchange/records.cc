// The kind of a body record, by its prefix.

#include "exchange/records.h"

namespace {

// The kind of every prefix of two lower-case letters, from the two lists
// (a prefix of other bytes in a list would not compile); all other prefixes
// begin line segments.
struct KindTable {
  unsigned char kind[26][26];
  constexpr KindTable() : kind() {
    for (const char* k : kPositionedPrefixes) kind[k[0] - 'a'][k[1] - 'a'] = rk_positioned;
    for (const char* k : kAttributePrefixes) kind[k[0] - 'a'][k[1] - 'a'] = rk_attribute;
  }
};
constexpr KindTable kKinds;

}  // namespace

RecordKind record_kind(const char* s) {
  unsigned a = static_cast<unsigned char>(s[0]) - 'a';
  if (a >= 26) return rk_segment;
  unsigned b = static_cast<unsigned char>(s[1]) - 'a';
  if (b >= 26) return rk_segment;
  return static_cast<RecordKind>(kKinds.kind[a][b]);
}
