// Virtual time per thread: a thread that enters the clock runs on a timeline of its own, from
// the start it is given; the others share the main time, as a program with one thread does.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "tq58/Clock.h"

namespace tq58 {
namespace {

TEST(ClockThreadTest, EachThreadSeesItsOwnTimeAndTheMainTimeStays) {
  VirtualClock clock{1000};
  struct Worker {
    Millis pause;
    Millis seenAtStart = -1;
    Millis seenAtEnd = -1;
  };
  std::vector<Worker> workers{{300}, {5000}, {0}, {1}};
  std::vector<std::thread> threads;
  for (Worker& w : workers) {
    threads.emplace_back([&clock, &w, start = clock.Now()] {
      const ClockThread own(clock, start);
      w.seenAtStart = clock.Now();
      // In steps, so that the threads' pauses interleave.
      for (Millis left = w.pause; left > 0; left -= 100) clock.Sleep(left < 100 ? left : 100);
      w.seenAtEnd = clock.Now();
    });
  }
  for (std::thread& t : threads) t.join();
  for (const Worker& w : workers) {
    SCOPED_TRACE(w.pause);
    EXPECT_EQ(w.seenAtStart, 1000);
    EXPECT_EQ(w.seenAtEnd, 1000 + w.pause) << "no other thread's pause moved it";
  }
  EXPECT_EQ(clock.Now(), 1000);
  EXPECT_EQ(clock.MainNow(), 1000);
}

TEST(ClockThreadTest, AThreadStartsFromTheGivenTimeAndReturnsToTheMainTimeAfter) {
  struct Case {
    Millis main;
    Millis start;
    Millis sleepUntil;
    Millis seen;  // after the sleep
  };
  const Case cases[] = {
      {1000, 250, 500, 500},    // before the main time
      {1000, 4000, 4100, 4100},  // after it
      {1000, 4000, 3000, 4000},  // a time gone by: no wait
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    VirtualClock clock{c.main};
    Millis atStart = -1, afterSleep = -1, afterLeaving = -1;
    std::thread([&] {
      {
        const ClockThread own(clock, c.start);
        atStart = clock.Now();
        clock.SleepUntil(c.sleepUntil);
        afterSleep = clock.Now();
      }
      afterLeaving = clock.Now();
    }).join();
    EXPECT_EQ(atStart, c.start);
    EXPECT_EQ(afterSleep, c.seen);
    EXPECT_EQ(afterLeaving, c.main);
    EXPECT_EQ(clock.Now(), c.main);
  }
}

TEST(ClockThreadTest, EntriesNestAndBelongToTheirClock) {
  VirtualClock a{100}, b{7000};
  {
    const ClockThread outer(a, 10);
    a.Sleep(5);
    {
      const ClockThread inner(a, 50);
      a.Sleep(1);
      EXPECT_EQ(a.Now(), 51);
      EXPECT_EQ(b.Now(), 7000) << "another clock keeps its main time";
      b.Sleep(3);
    }
    EXPECT_EQ(a.Now(), 15) << "the outer timeline as it was left";
  }
  EXPECT_EQ(a.Now(), 100);
  EXPECT_EQ(b.Now(), 7003) << "a thread that has not entered b moves b's main time";
}

TEST(ClockThreadTest, ThreadsThatHaveNotEnteredShareTheMainTime) {
  VirtualClock clock{0};
  std::vector<std::thread> threads;
  for (Millis until : {300, 900, 600}) threads.emplace_back([&clock, until] { clock.SleepUntil(until); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(clock.Now(), 900) << "the latest of their pauses";
}

TEST(ClockThreadTest, RealTimeIsTheSameForEveryThread) {
  SteadyClock clock;
  const Millis before = clock.Now();
  Millis inside = -1;
  std::thread([&] {
    const ClockThread own(clock, before - 1'000'000);
    inside = clock.Now();
  }).join();
  EXPECT_GE(inside, before) << "a start on real time is ignored";
}

// Many short threads that enter the clock and end, while other threads allocate and write
// small blocks all the time: a station's runs, one after another. A thread's own list of
// timelines must be gone when it ends. Freed at the thread's end instead (a thread-local with a
// destructor), it went wrong on the Windows build now and then: the runtime released the
// list's storage first, another thread's block took its place, and the destructor then freed
// whatever that block held, so the process crashed or another thread's data was overwritten.
TEST(ClockThreadTest, ThreadsThatEnterTheClockAndEndLeaveNothingToFreeBehind) {
  VirtualClock clock{1000};
  std::atomic<bool> stop{false};
  std::vector<std::thread> churners;
  for (int c = 0; c < 4; ++c) {
    churners.emplace_back([&stop, c] {
      while (!stop) {
        void* blocks[64];
        for (int i = 0; i < 64; ++i) {
          const std::size_t size = 16 + static_cast<std::size_t>((i + c) % 7) * 8;
          blocks[i] = std::malloc(size);
          if (blocks[i] != nullptr) std::memset(blocks[i], 0x35, size);
        }
        for (void* block : blocks) std::free(block);
      }
    });
  }
  std::atomic<int> wrong{0};
  for (int round = 0; round < 1500; ++round) {
    std::vector<std::thread> runs;
    for (int i = 0; i < 16; ++i) {
      runs.emplace_back([&clock, &wrong, i] {
        const ClockThread own(clock, 5);
        clock.Sleep(i);
        if (clock.Now() != 5 + i) ++wrong;
      });
    }
    for (std::thread& t : runs) t.join();
  }
  stop = true;
  for (std::thread& t : churners) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(clock.Now(), 1000);
}

}  // namespace
}  // namespace tq58
