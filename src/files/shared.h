// What every implementation behind files.h shares: the limits of the
// waits, the run's first failure with a cause outside the program (which
// report_failure writes), the failures whose words are the same on every
// platform, the decision that keeps the result's name apart from the
// host's file, the names of the run's two files, to name them in a
// failure, and the checks that the second pass reads again the bytes the
// first pass read, and that the file still holds every byte the second
// pass read.
#ifndef PLEXAR_FILES_SHARED_H_
#define PLEXAR_FILES_SHARED_H_

#include <cstddef>
#include <cstdint>

#include "files/files.h"
#include "language/language.h"

namespace files_shared {

// The limits.

/// How long a run waits for an earlier run to let go of the exchange.
constexpr int kLockWaitMs = 30000;
/// How long a run waits in all for files that another program holds for a
/// moment, where such a file cannot be opened, removed or replaced meanwhile
/// (Windows).
constexpr int kHeldWaitMs = 10000;

// The run's first failure.

struct Failure {
  bool set;
  char what[160];     // "FILE: cannot OPERATION", or a whole sentence
  unsigned long err;  // the system's error code (errno or GetLastError),
                      // when why is null
  const char* why;    // the reason in words, when the system gave none
  char tail[64];      // what the user should know beyond the reason
};
extern Failure failure;

/// A new run: no failure yet.
void forget_failure();
/// Keeps the failure, unless the run already has one: the first counts.
void note(const char* file, const char* op, unsigned long err, const char* why = nullptr);
/// Adds to the kept failure that the complete result is in the file from.
void note_result_in(const char* from);

// The failures that read alike on every platform, kept as note keeps them.

/// "NAME: cannot open: not a regular file"
void note_not_regular(const char* name);
/// "NAME: cannot create: it is HOST itself, under another name"
void note_same_file(const char* name);
/// "NAME: cannot create: HOST is a link that leads through it"
void note_leads_through(const char* name);

/// The way from the host's name to the host's file, as each platform's
/// way_of follows it.
enum Way {
  wy_apart,    // it does not pass through the result's name
  wy_through,  // a link of the result's name in the current directory, or
               // a directory reached by that name, is a step of it
  wy_unknown,  // it cannot be followed now (another program has changed
               // it meanwhile): the failure is noted
};
/// check_apart (files.h) as every implementation decides it, from what
/// its own calls find: itself, whether name itself (not what a link of
/// that name points to) is the host's file, and way, which follows the way
/// from the host's name to its file (nullptr where files have no links).
/// False, the failure noted, when name is the host's file, or the way
/// passes through it or cannot be followed.
bool keep_apart(const char* name, bool itself, Way (*way)(const char* host, const char* result));
/// ".: cannot lock: other runs of plexar kept the directory locked for 30 s"
void note_lock_held();
/// "NAME: cannot write: the system wrote nothing", for a write of some
/// bytes that took none of them and gave no error: the writer gives up
/// rather than try again for ever.
void note_wrote_nothing(const char* name);

/// What another program did to the host's file while the run had it open.
enum Change {
  ch_content,     // its bytes, its size or its modification time
  ch_attributes,  // only its change time: permissions, owner, links,
                  // extended attributes, or times set by hand
  ch_replaced,    // its name now refers to another file
  ch_removed,     // its name is gone
};
/// "NAME: not replaced: another program has changed it since plexar opened
/// it", or what the other program did instead of changing it.
void note_changed(const char* name, Change what = ch_content);
/// Compares the host's file as the run opened it (then) with what it is now
/// (now: the identity of what name refers to, the size and times of the
/// open file; found, whether name refers to anything), and notes what
/// changed. False when anything did.
bool same_host(const char* name, const HostFile* then, const HostFile* now, bool found);

/// The cause line of the failure, "plexar: WHAT: REASON TAIL" and a line
/// end, in line (cap bytes): in English with the C library's words for an
/// error code, or in the language given (UTF-8) with the system's words
/// given (reason, used when the failure has no words of its own; the
/// Japanese of the rest from files/cause_texts.h). Its length, or 0 when
/// there is no failure.
std::size_t cause_line(char* line, std::size_t cap);
std::size_t cause_line(char* line, std::size_t cap, Language lang, const char* reason);

/// "FROM: not renamed: another program has replaced it while plexar wrote
/// it", or "has removed it" when its name is gone.
void note_displaced(const char* from, bool removed);
/// "cannot replace TO with FROM", for the system's error err.
void note_cannot_replace(const char* from, const char* to, unsigned long err);
/// "FROM: cannot set permissions; the result is in FROM", for the system's
/// error err: the complete result could not be given its final access,
/// and stays as it is, open to its owner alone.
void note_access_not_given(const char* from, unsigned long err);

// The run's two files.

/// Which of the run's files a descriptor is, to name it in a failure.
/// Naming the host's file also begins its first pass (below).
void name_host(int fd, const char* name);
void name_result(int fd, const char* name);
const char* host_name();
/// The host's descriptor, or -1.
int host_fd();
const char* name_of(int fd);
/// The descriptor is closed: it names nothing any more.
void forget(int fd);

// The host's file read twice, and once more before the replacement. The
// steps of the array come from the header as the first pass read it, and
// the second pass copies the header: both must be the same bytes, even
// where another program changed them without a trace in the size or the
// times (through a shared mapping of the file whose page was already
// dirty). The first pass's bytes are digested as they are read; the second
// pass digests every byte it reads, and compares when it has read as many
// as the first. check_host_bytes then reads the file again as far as the
// second pass read it, in ranges (on POSIX several at once), and compares
// the whole: a byte changed after the second pass read it, or before,
// shows there.

/// A digest of a stream of bytes, however the reads split it: a multiply,
/// xor and rotate hash over 8-byte words, in eight lanes (word k of each
/// 64-byte block to lane k; the words of a last partial block padded with
/// zeros), then the lanes and the count. Every step is a bijection of the
/// lane for a given word and of the word for a given lane, and so is each
/// step of the end, so two streams that differ within one word never have
/// the same digest; others collide with a chance of about 2^-64.
constexpr unsigned kDigestLanes = 8;
constexpr std::size_t kDigestBlock = 8 * kDigestLanes;
struct Digest {
  uint64_t h[kDigestLanes];
  uint64_t count;                     // bytes taken
  unsigned char tail[kDigestBlock];  // the bytes of an unfinished block
};
void digest_init(Digest* d);
void digest_add(Digest* d, const unsigned char* p, std::size_t n);
/// The digest of the bytes taken so far; more may be added after.
uint64_t digest_value(const Digest* d);

/// A digest of a file's bytes from its start that can be made range by
/// range, in any order: the bytes split into ranges of kDigestRange at
/// fixed offsets (the last one shorter), each range digested as a stream
/// of its own, its digest mixed with its index into a term, and the terms
/// added up modulo 2^64; the sum and the count make the value. Taken in
/// order (file_digest_add) or range by range (range_term, file_value), the
/// same bytes give the same value. A range is a whole number of 64-byte
/// blocks, so a word of the file is a word of its range: a change within
/// one word changes that range's digest, and so its term (a bijection of
/// the digest for a given index), the sum and the value (a bijection of
/// the sum for a given count). Two files that differ within one word never
/// have the same value; others collide with a chance of about 2^-64.
constexpr std::size_t kDigestRange = std::size_t{1} << 17;
static_assert(kDigestRange % kDigestBlock == 0, "a range is a whole number of blocks");
struct FileDigest {
  Digest range;   // the range under way
  uint64_t index;  // its index
  uint64_t sum;    // the terms of the ranges before it
};
void file_digest_init(FileDigest* d);
void file_digest_add(FileDigest* d, const unsigned char* p, std::size_t n);
/// The bytes taken so far.
uint64_t file_digest_count(const FileDigest* d);
/// The value of the bytes taken so far, the range under way as far as it
/// goes; more may be added after.
uint64_t file_digest_value(const FileDigest* d);
/// The term of the range of that index whose bytes d has taken (none: 0).
uint64_t range_term(const Digest* d, uint64_t index);
/// The value of count bytes whose ranges' terms add up to sum.
uint64_t file_value(uint64_t sum, uint64_t count);

/// What a read of fd returned: n bytes at p, or -1. Every read of the
/// host's file is digested here. In its second pass the bytes its first
/// pass read must come again as they were: when they differ, or the file
/// ends before them, the changed-file failure is noted and the read fails
/// (-1). Otherwise n. Every implementation's sys_read ends with this, so
/// that no byte of the host's file reaches the program undigested.
long host_read(int fd, const void* p, long n);
/// The host's file is read again from its start: its first pass is over.
/// rewind_host calls this.
void host_rewound();
/// The host's file has just been opened: its first pass begins. name_host
/// calls this.
void begin_first_pass();

// The reading again before the replacement (check_host_bytes): the ranges
// of the file as far as the second pass read it, handed out in order, one
// at a time, to up to kCheckReaders readers at once (one on Windows), each
// with a buffer of its own. Each reader reads its range whole, by
// positioned reads, and adds its term to a sum of its own; the sums make
// the value. The first range that cannot be read stops the handing out,
// and the readers finish the ranges they have: every range before it is
// read, so that the failure named is the one that a reading in order
// would meet first.

constexpr int kCheckReaders = 6;
struct CheckRanges;
struct CheckReader {
  uint64_t sum;     // the terms of the ranges it read
  uint64_t failed;  // the first range it could not read, or UINT64_MAX
  unsigned long err;  // why: the system's error code, or 0 when the file
                      // ended before the range did
  unsigned char buf[kDigestRange];
};
/// Reads the next range that no reader has taken into r->buf, through
/// source (what read_at reads from), and adds its term to r->sum. False
/// when none is left, the handing out has stopped, or this range could not
/// be read (noted in r). Safe on any thread, each reader on one.
bool read_next_range(CheckRanges* c, CheckReader* r, intptr_t source);
/// The host's descriptor, as the readers are to read it.
int check_fd(const CheckRanges* c);

// One implementation per platform (reread_posix.cc, reread_win32.cc, and
// the memory files' reread.cc, whose readers take their ranges in turn on
// the calling thread).

/// A positioned read: n bytes at offset, from source (the host's
/// descriptor, or on Windows its handle): the bytes read, 0 at the end of
/// the file, or -1 and the system's error code in *err. It notes nothing,
/// and on POSIX leaves the descriptor's offset alone and may run on
/// several threads at once (on Windows it moves the handle's offset, by
/// which nothing reads after the check).
long read_at(intptr_t source, void* p, std::size_t n, uint64_t offset, unsigned long* err);
/// Runs read_next_range until it is false on readers r[0] to r[n - 1]:
/// r[0] on the calling thread, on POSIX the others on threads of their
/// own, which run nothing else, with every signal blocked (on Windows r[0]
/// alone: reread_win32.cc says why). A thread that cannot be started
/// leaves its ranges to the others. Returns when every reader has
/// finished.
void run_readers(CheckRanges* c, CheckReader* r, int n);

}  // namespace files_shared

#endif  // PLEXAR_FILES_SHARED_H_
