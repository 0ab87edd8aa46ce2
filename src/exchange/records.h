// The record vocabulary of the exchange file's body: the kind of a record,
// decided by its prefix, the first two characters of its first token.
#ifndef PLEXAR_EXCHANGE_RECORDS_H_
#define PLEXAR_EXCHANGE_RECORDS_H_

/// The kind of a body record.
enum RecordKind {
  rk_segment,     // any other prefix: four numbers, the token itself the first
  rk_positioned,  // the token, x y, then the rest of the line
  rk_attribute,   // the token alone, copied once ("lg" also selects a group)
};

/// The prefixes of positioned records, and of attribute tokens: two
/// lower-case letters each.
inline constexpr const char* kPositionedPrefixes[] = {"pt", "ci", "ch", "cv", "cs",
                                                      "cr", "co", "cp", "ct"};
inline constexpr const char* kAttributePrefixes[] = {"lg", "ly", "lt", "lc", "cn", "pn"};

/// The kind of a record whose first token (or its prefix, as cut from the
/// token) is the NUL-terminated s: only its first two bytes count.
RecordKind record_kind(const char* s);

#endif  // PLEXAR_EXCHANGE_RECORDS_H_
