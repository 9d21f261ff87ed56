// The PNG writer's kept threads: every task runs once, the first on the calling thread,
// the others on threads that stay for the next run, and a task may wait for one with a
// lower index whether or not that one has a thread of its own.
#include "output/BandWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace {

struct Slot {
    std::atomic<int>* runs;
    std::atomic<bool>* finished;  // every task's, in index order
    int index;
    DWORD thread;
    int times;
};

// Waits until every task below its own index has finished, then finishes.
void WaitForLowerThenFinish(void* argument) {
    Slot& s = *static_cast<Slot*>(argument);
    for (int i = 0; i < s.index; ++i) {
        while (!s.finished[i].load()) SwitchToThread();
    }
    s.thread = GetCurrentThreadId();
    ++s.times;
    s.runs->fetch_add(1);
    s.finished[s.index].store(true);
}

struct RunResult {
    int runs;
    bool eachOnce;
    DWORD first;
    std::set<DWORD> others;
};

RunResult RunTasks(BandWorkers& workers, int count) {
    std::atomic<int> runs(0);
    std::atomic<bool> finished[BandWorkers::maxThreads + 4];
    Slot slots[BandWorkers::maxThreads + 4] = {};
    void* arguments[BandWorkers::maxThreads + 4];
    for (int i = 0; i < count; ++i) {
        finished[i].store(false);
        slots[i] = {&runs, finished, i, 0, 0};
        arguments[i] = &slots[i];
    }
    workers.Run(WaitForLowerThenFinish, arguments, count);
    RunResult r = {runs.load(), true, slots[0].thread, {}};
    for (int i = 0; i < count; ++i) {
        r.eachOnce = r.eachOnce && slots[i].times == 1;
        if (i > 0) r.others.insert(slots[i].thread);
    }
    return r;
}

TEST(BandWorkers, RunsEveryTaskOnceOnKeptThreads) {
    BandWorkers workers;
    const RunResult single = RunTasks(workers, 1);
    EXPECT_EQ(single.runs, 1);
    EXPECT_EQ(single.first, GetCurrentThreadId());

    const RunResult full = RunTasks(workers, BandWorkers::maxThreads + 1);
    EXPECT_EQ(full.runs, BandWorkers::maxThreads + 1);
    EXPECT_TRUE(full.eachOnce);
    EXPECT_EQ(full.first, GetCurrentThreadId());
    EXPECT_EQ(full.others.size(), size_t(BandWorkers::maxThreads)) << "a thread of its own for every other task";
    EXPECT_EQ(full.others.count(GetCurrentThreadId()), 0u);

    // The next run finds the same threads.
    const RunResult again = RunTasks(workers, BandWorkers::maxThreads + 1);
    EXPECT_TRUE(again.eachOnce);
    EXPECT_EQ(again.others, full.others);
}

// Park (the program's idle release) keeps the threads, so the next run after a long wait
// needs to make none, and runs every task again.
TEST(BandWorkers, ParkKeepsTheThreadsForTheNextRun) {
    BandWorkers workers;
    workers.Park();  // nothing made yet
    const RunResult before = RunTasks(workers, BandWorkers::maxThreads + 1);
    workers.Park();
    workers.Park();
    const RunResult after = RunTasks(workers, BandWorkers::maxThreads + 1);
    EXPECT_EQ(after.runs, BandWorkers::maxThreads + 1);
    EXPECT_TRUE(after.eachOnce);
    EXPECT_EQ(after.first, GetCurrentThreadId());
    EXPECT_EQ(after.others, before.others);
}

// Stop ends every kept thread; the next run makes new ones and runs every task again.
TEST(BandWorkers, StopEndsTheThreadsAndTheNextRunMakesThemAgain) {
    BandWorkers workers;
    const RunResult before = RunTasks(workers, BandWorkers::maxThreads + 1);
    ASSERT_EQ(before.others.size(), size_t(BandWorkers::maxThreads));
    workers.Stop();
    for (DWORD id : before.others) {
        HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
        // Gone, or at least ended: a handle that still opens must be signalled.
        if (thread) {
            EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "thread " << id << " still runs";
            CloseHandle(thread);
        }
    }
    workers.Stop();  // nothing left to end
    const RunResult after = RunTasks(workers, BandWorkers::maxThreads + 1);
    EXPECT_EQ(after.runs, BandWorkers::maxThreads + 1);
    EXPECT_TRUE(after.eachOnce);
    EXPECT_EQ(after.others.size(), size_t(BandWorkers::maxThreads));
    EXPECT_EQ(after.others.count(GetCurrentThreadId()), 0u);
}

// Runs of every size one after another, more threads kept than a run needs, and calls
// to stand by (once, twice, or not) before a run: each task runs once, nothing hangs.
TEST(BandWorkers, RunsOfEverySizeOneAfterAnother) {
    BandWorkers workers;
    for (int round = 0; round < 300; ++round) {
        const int count = 1 + (round * 7) % (BandWorkers::maxThreads + 3);
        for (int k = 0; k < round % 3; ++k) workers.StandBy();
        const RunResult r = RunTasks(workers, count);
        ASSERT_EQ(r.runs, count) << "round " << round;
        ASSERT_TRUE(r.eachOnce) << "round " << round;
        if (round % 50 == 49) workers.Park();
        if (round == 150) workers.Stop();
    }
}

TEST(BandWorkers, TasksBeyondTheThreadsRunHereInOrder) {
    BandWorkers workers;
    const int count = BandWorkers::maxThreads + 3;
    const RunResult r = RunTasks(workers, count);
    EXPECT_EQ(r.runs, count);
    EXPECT_TRUE(r.eachOnce);
    EXPECT_EQ(r.others.size(), size_t(BandWorkers::maxThreads) + 1) << "the kept threads and this one";
    EXPECT_EQ(r.others.count(GetCurrentThreadId()), 1u);
}

}  // namespace
