#include <gtest/gtest.h>

#include <climits>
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

// PLEXAR_THREADS decides when it is a whole number from 1 up, whatever the
// output and the processors. Otherwise no threads below 4 MiB of output,
// and from there as many workers as the processors less two, three at
// least and four at most.
TEST(BodyWorkers, ByProcessorsOutputAndThreadsAsked) {
  constexpr long long kLarge = 1073741824;  // 1 GiB
  struct Row {
    int cores;
    long long output;
    const char* asked;
    int want;
  } rows[] = {
      // The default, by the processors.
      {1, kLarge, nullptr, 1},  // one processor: no worker pays
      {2, kLarge, nullptr, 3},  // three pay even on two
      {3, kLarge, nullptr, 3},
      {4, kLarge, nullptr, 3},
      {5, kLarge, nullptr, 3},
      {6, kLarge, nullptr, 4},
      {7, kLarge, nullptr, 4},  // four at most
      {64, kLarge, nullptr, 4},
      // The default, by the output.
      {6, 0, nullptr, 1},
      {6, 4194303, nullptr, 1},  // a byte below 4 MiB
      {6, 4194304, nullptr, 4},
      {5, 4194304, nullptr, 3},
      {6, LLONG_MAX, nullptr, 4},
      // Asked for.
      {1, 0, "1", 1},
      {6, kLarge, "1", 1},
      {1, 0, "2", 2},
      {6, kLarge, "3", 3},
      {1, 0, "8", 8},
      {6, kLarge, "9", 8},  // more than eight buy nothing
      {6, 0, "100000000000000000000", 8},
      {6, 0, "02", 2},
      // Not a whole number from 1 up: the default.
      {6, kLarge, "0", 4}, {6, 100, "0", 1},
      {6, kLarge, "", 4}, {6, 100, "", 1},
      {6, kLarge, "-2", 4}, {6, 100, "-2", 1},
      {6, kLarge, " 2", 4}, {6, 100, " 2", 1},
      {6, kLarge, "2 ", 4}, {6, 100, "2 ", 1},
      {6, kLarge, "two", 4}, {6, 100, "two", 1},
      {6, kLarge, "3x", 4}, {6, 100, "3x", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.cores << " processors, " << r.output
                                      << " bytes, PLEXAR_THREADS "
                                      << (r.asked ? r.asked : "not set"));
    EXPECT_EQ(body_workers(r.asked, r.output, r.cores), r.want);
  }
  EXPECT_GE(usable_cores(), 1);
}

// Each record's line is taken as long as each of its copies' lines.
TEST(BodyWorkers, TheOutputIsTheInputTimesTheCopiesOfEachRecord) {
  struct Row {
    long long input;
    int16_t m, n;
    long long want;
  } rows[] = {
      {1000, 2, 2, 8000},  // 3 x 3 cells, the record's own not written
      {500000, 2, 2, 4000000},
      {300, 999, 99, 29999700},
      {1, 32767, 32767, 1073741823},
      {1000, 0, 0, 0},  // no copies
      {1000, -1, 5, 0},  // a negative count: none either
      {1000, 5, -1, 0},
      {0, 32767, 32767, 0},
      {4611686018427387904, 1, 1, LLONG_MAX},  // 2^62 x 3 is cut
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.input << " bytes, /m" << r.m << " /n" << r.n);
    EXPECT_EQ(estimated_output(r.input, r.m, r.n), r.want);
  }
}
