#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "body/threads.h"
#include "exchange/fpfaults.h"

namespace {

// What a thread computed, and in which environment.
struct Probe {
  uint16_t x87;
  uint32_t mxcsr;
  uint64_t third;  // the significand of 1/3 in long double
  double sum;      // 2^60 + (2^7 + 2^-6), as the cell loop sums a coordinate
  double tenth;    // 1/10, on SSE
};

void probe(void* arg) {
  Probe* p = static_cast<Probe*>(arg);
  p->x87 = fp_x87_control();
  p->mxcsr = fp_mxcsr_control();
  volatile long double one = 1.0L, three = 3.0L;
  long double third = one / three;
  std::memcpy(&p->third, &third, sizeof p->third);  // the low 8 bytes
  // The exact sum lies just above the midpoint of two doubles. At 64 bits
  // it is rounded to that midpoint first, then to the even double, 2^60;
  // at 53 bits it is rounded once, up.
  volatile float at = 0x1p60f, off = 0x1.0002p7f;
  p->sum = static_cast<double>(static_cast<long double>(off) + at);
  // 1/10 in double, on SSE: rounded up to nearest, down toward zero.
  volatile double unit = 1.0, ten = 10.0;
  p->tenth = unit / ten;
}

void set_x87_control(uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw) : "memory"); }
// Rounding toward zero, flush to zero, denormals read as zero, every
// exception masked.
constexpr uint32_t kMxcsrSpoiled = 0xFFC0;
void set_mxcsr(uint32_t mx) { __asm__ volatile("ldmxcsr %0" : : "m"(mx) : "memory"); }

}  // namespace

TEST(FloatingPoint, TheProgramStartsInItsEnvironment) {
  EXPECT_EQ(fp_x87_control(), kX87Control);
  EXPECT_EQ(fp_mxcsr_control(), kMxcsrControl);
}

// A thread of the body computes as the main thread does, whatever its
// creator's environment: Linux gives it the creator's x87 control word and
// MXCSR, Windows may start it at 53 bits.
TEST(FloatingPoint, AThreadOfTheBodyComputesInTheProgramsEnvironment) {
  Probe main_thread;
  probe(&main_thread);
  EXPECT_EQ(main_thread.third, 0xAAAAAAAAAAAAAAABull);
  EXPECT_EQ(main_thread.sum, 0x1p60);

  Probe worker;
  set_x87_control(0x027F);  // 53-bit precision
  set_mxcsr(kMxcsrSpoiled);
  bool started = start_thread(0, probe, &worker);
  fp_thread_setup();
  ASSERT_TRUE(started);
  join_thread(0);
  EXPECT_EQ(worker.x87, kX87Control);
  EXPECT_EQ(worker.mxcsr, kMxcsrControl);
  EXPECT_EQ(worker.third, main_thread.third);
  EXPECT_EQ(worker.sum, main_thread.sum);
  EXPECT_EQ(worker.tenth, main_thread.tenth);

  // The probe itself tells the environments apart.
  Probe spoiled;
  set_x87_control(0x027F);
  set_mxcsr(kMxcsrSpoiled);
  probe(&spoiled);
  fp_thread_setup();
  EXPECT_NE(spoiled.third, main_thread.third);
  EXPECT_NE(spoiled.sum, main_thread.sum);
  EXPECT_NE(spoiled.tenth, main_thread.tenth);
}

TEST(BodyWorkers, ThreadsAskedFor) {
  struct Row {
    const char* asked;
    int want;  // 0: the default
  } rows[] = {
      {"1", 1}, {"2", 2}, {"4", 4}, {"8", 8}, {"9", kMaxWorkers},
      {"100000000000000000000", kMaxWorkers},
      {"02", 2}, {"0", 0}, {"", 0}, {"-2", 0}, {" 2", 0}, {"2 ", 0}, {"two", 0}, {"3x", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.asked);
    // Output enough for threads, and none: the default differs.
    const long long big = 1ll << 30;
    if (r.want != 0) {
      EXPECT_EQ(body_workers(r.asked, big, 2, 2), r.want);
      EXPECT_EQ(body_workers(r.asked, 100, -1, 2), r.want);
    } else {
      EXPECT_EQ(body_workers(r.asked, big, 2, 2), body_workers(nullptr, big, 2, 2));
      EXPECT_EQ(body_workers(r.asked, 100, 2, 2), 1);
    }
  }
}

TEST(BodyWorkers, TheDefaultUsesThreadsOnlyForALargeOutput) {
  const int cores = usable_cores();
  ASSERT_GE(cores, 1);
  // Two workers from two processors on, four at most.
  const int many = cores < 2 ? 1 : cores - 2 < 2 ? 2 : cores - 2 > 4 ? 4 : cores - 2;
  struct Row {
    long long bytes;
    int16_t m, n;
    int want;
  } rows[] = {
      {1ll << 30, 2, 2, many},  {100000, 2, 2, 1},     {500000, 2, 2, 1},
      {600000, 2, 2, many},     {1ll << 30, 0, 0, 1},  {1ll << 30, -1, 5, 1},
      {1ll << 30, 5, -1, 1},    {300, 999, 99, many},  {1, 32767, 32767, many},
      {0, 32767, 32767, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.bytes << " bytes, /m" << r.m << " /n" << r.n);
    EXPECT_EQ(body_workers(nullptr, r.bytes, r.m, r.n), r.want);
  }
}
