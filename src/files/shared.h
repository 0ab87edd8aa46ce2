// What every implementation behind files.h shares: the limits of the
// waits, the run's first failure with a cause outside the program (which
// report_failure writes), the failures whose words are the same on every
// platform, the decision that keeps the result's name apart from the
// host's file, the names of the run's two files, to name them in a
// failure, and the check that the second pass reads again the bytes the
// first pass read.
#ifndef PLEXAR_FILES_SHARED_H_
#define PLEXAR_FILES_SHARED_H_

#include <cstddef>
#include <cstdint>

#include "files/files.h"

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

/// The cause line of the failure, with the C library's words for an error
/// code: "plexar: WHAT: REASON TAIL" and a line end, in line (cap bytes).
/// Its length, or 0 when there is no failure.
std::size_t cause_line(char* line, std::size_t cap);

/// "FROM: not renamed: another program has replaced it while plexar wrote
/// it", or "has removed it" when its name is gone.
void note_displaced(const char* from, bool removed);
/// "cannot replace TO with FROM", for the system's error err.
void note_cannot_replace(const char* from, const char* to, unsigned long err);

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

// The host's file read twice. The steps of the array come from the header
// as the first pass read it, and the second pass copies the header: both
// must be the same bytes, even where another program changed them without
// a trace in the size or the times (through a shared mapping of the file
// whose page was already dirty). The first pass's bytes are digested as
// they are read; the second pass digests as many again and compares. Body
// bytes beyond them are read once, and checked by size and times only.

/// A digest of a stream of bytes, however the reads split it: a multiply,
/// xor and rotate hash over 8-byte words (a last partial word padded with
/// zeros), and the count. Every step is a bijection of the state for a
/// given word and of the word for a given state, so two streams that
/// differ within one word never have the same digest; others collide with
/// a chance of about 2^-64.
struct Digest {
  uint64_t h;
  uint64_t count;  // bytes taken
  uint64_t word;   // the bytes of an unfinished word, the first lowest
};
void digest_init(Digest* d);
void digest_add(Digest* d, const unsigned char* p, std::size_t n);
/// The digest of the bytes taken so far; more may be added after.
uint64_t digest_value(const Digest* d);

/// What a read of fd returned: n bytes at p, or -1. For the host's file in
/// its second pass, the bytes its first pass read must come again as they
/// were: when they differ, or the file ends before them, the changed-file
/// failure is noted and the read fails (-1). Otherwise n. Every
/// implementation's sys_read ends with this.
long host_read(int fd, const void* p, long n);
/// The host's file is read again from its start: its first pass is over.
/// rewind_host calls this.
void host_rewound();
/// The host's file has just been opened: its first pass begins. name_host
/// calls this.
void begin_first_pass();

}  // namespace files_shared

#endif  // PLEXAR_FILES_SHARED_H_
