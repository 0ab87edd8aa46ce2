// The floating-point fault protocol, and the flags it reads.
//
// A fault is an invalid operation (0/0, inf - inf, a NaN printed), a division
// of a non-zero value by zero, or a value too large for the float or double it
// is stored in. It is read from the processor's exception flags, never caught
// as a signal: every exception stays masked. Underflow and inexact results
// never count.
//
// Every computation of the job keeps to these rules:
// - Cleared: the flags are cleared right before the job's first checked
//   computations (the 10.0 shift of the header scan, the pitch vectors) and
//   are clear from then on: a fault ends the job, and reading a number leaves
//   the flags as it found them (a conversion that raises flags of its own
//   clears them again).
// - Looked at: after every store of the header scan and of the pitch
//   vectors. In the body only when a stored result is not finite: each of
//   the three faults gives an infinity or a NaN, while an infinity read from
//   the file raises nothing.
// - Named: when the flags show a fault, the computations of that step are
//   done again one by one from cleared flags, each stored before the flags
//   are looked at, and the first that raises one names the fault; invalid
//   counts before division by zero, and that before overflow.
//
// The flags are read and cleared directly, with the same code in every
// build: the x87 status word, which long double arithmetic and its stores
// set, and MXCSR, which float and double arithmetic sets. (A C runtime's fenv
// functions may ask the processor what it supports at every call, and on a
// virtual machine that question traps to the hypervisor.) The instructions
// are written as GNU inline assembly, which g++, clang and MinGW-w64 take.
#ifndef PLEXAR_EXCHANGE_FPFAULTS_H_
#define PLEXAR_EXCHANGE_FPFAULTS_H_

#include <cstdint>
#include <cstring>

#include "exchange/status.h"

#if !defined(__x86_64__)
#error "plexar's arithmetic is that of x86-64: long double on the x87, flags in MXCSR"
#endif

// The exception flags, at the same bit in the x87 status word and in MXCSR
// (and with the values <cfenv> gives them on x86-64).
constexpr int kFpInvalid = 0x01;
constexpr int kFpDivByZero = 0x04;
constexpr int kFpOverflow = 0x08;
constexpr int kFpAll = 0x3F;  // with denormal, underflow and inexact
/// The flags that are faults.
constexpr int kFaults = kFpInvalid | kFpDivByZero | kFpOverflow;

/// The fault flags raised since they were last cleared. The "memory"
/// clobbers keep every store written before them where it was written.
inline int fp_faults() {
  uint16_t sw;
  uint32_t mx;
  __asm__ volatile("fnstsw %0" : "=m"(sw) : : "memory");
  __asm__ volatile("stmxcsr %0" : "=m"(mx) : : "memory");
  return static_cast<int>((sw | mx) & kFaults);
}

/// Clears every exception flag.
inline void fp_clear() {
  uint32_t mx;
  __asm__ volatile("fnclex" : : : "memory");
  __asm__ volatile("stmxcsr %0" : "=m"(mx) : : "memory");
  mx &= ~static_cast<uint32_t>(kFpAll);
  __asm__ volatile("ldmxcsr %0" : : "m"(mx) : "memory");
}

/// Clears the given flags only, leaving the others as they are. Slower than
/// fp_clear (the x87 status word can only be changed through the whole x87
/// environment): for the rare conversion that raised flags.
inline void fp_clear_only(int flags) {
  struct {
    unsigned char bytes[28];  // control, status and tag words, pointers
  } env;
  __asm__ volatile("fnstenv %0" : "=m"(env) : : "memory");
  uint16_t sw;
  std::memcpy(&sw, env.bytes + 4, sizeof sw);
  sw = static_cast<uint16_t>(sw & ~flags);
  std::memcpy(env.bytes + 4, &sw, sizeof sw);
  // fnstenv masked every x87 exception; this puts the control word back.
  __asm__ volatile("fldenv %0" : : "m"(env) : "memory");
  uint32_t mx;
  __asm__ volatile("stmxcsr %0" : "=m"(mx) : : "memory");
  mx &= ~static_cast<uint32_t>(flags & kFpAll);
  __asm__ volatile("ldmxcsr %0" : : "m"(mx) : "memory");
}

/// Raises the given flags, as a faulting computation would have.
inline void fp_raise(int flags) {
  uint32_t mx;
  __asm__ volatile("stmxcsr %0" : "=m"(mx) : : "memory");
  mx |= static_cast<uint32_t>(flags & kFpAll);
  __asm__ volatile("ldmxcsr %0" : : "m"(mx) : "memory");
}

/// The environment every computation of the program runs in: the x87 at
/// 64-bit precision, rounding to nearest, every exception masked (control
/// word 0x37F), and SSE rounding to nearest, every exception masked, no
/// flush to zero (MXCSR 0x1F80, flags aside). A process starts with it on
/// Linux and Windows; a thread need not: Linux gives a new thread its
/// creator's, and a thread that Windows starts computes at 53-bit precision.
constexpr uint16_t kX87Control = 0x037F;
constexpr uint32_t kMxcsrControl = 0x1F80;

/// Puts the calling thread in that environment, every flag clear: the first
/// thing each thread of the body rewrite does.
inline void fp_thread_setup() {
  const uint16_t cw = kX87Control;
  const uint32_t mx = kMxcsrControl;
  __asm__ volatile("fnclex" : : : "memory");
  __asm__ volatile("fldcw %0" : : "m"(cw) : "memory");
  __asm__ volatile("ldmxcsr %0" : : "m"(mx) : "memory");
}

/// The calling thread's x87 control word and MXCSR without its flags.
inline uint16_t fp_x87_control() {
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw) : : "memory");
  return cw;
}
inline uint32_t fp_mxcsr_control() {
  uint32_t mx;
  __asm__ volatile("stmxcsr %0" : "=m"(mx) : : "memory");
  return mx & ~static_cast<uint32_t>(kFpAll);
}

/// The fault the flags show, or st_ok.
inline Status fp_status() {
  int f = fp_faults();
  if (f & kFpInvalid) return st_domain;
  if (f & kFpDivByZero) return st_divide_by_0;
  if (f & kFpOverflow) return st_overflow;
  return st_ok;
}

#endif  // PLEXAR_EXCHANGE_FPFAULTS_H_
