#include "output/BandWorkers.h"

#include "platform/KeptThread.h"

namespace {

// A moment's watch before sleeping: some 50 us; after StandBy, a few milliseconds.
const int watchSpins = 2048;
const int standBySpins = 65536;

template <typename Condition>
bool Watch(Condition met, int spins = watchSpins) {
    for (int i = 0; i < spins; ++i) {
        if (met()) return true;
        YieldProcessor();
    }
    return met();
}

}  // namespace

bool BandWorkers::Make(int index) {
    seats[index] = {this, index, run.load(std::memory_order_relaxed)};
    threads[index].Reset(CreateThread(nullptr, 0, Loop, &seats[index], 0, nullptr));
    return bool(threads[index]);
}

DWORD WINAPI BandWorkers::Loop(void* argument) {
    const Seat& seat = *static_cast<Seat*>(argument);
    BandWorkers& w = *seat.owner;
    int spins = watchSpins;
    // Made during a run, before it was announced: that run is the first to wait for.
    for (unsigned seen = seat.firstRun;;) {
        if (!Watch([&] { return w.run.load(std::memory_order_acquire) != seen; }, spins)) {
            AcquireSRWLockExclusive(&w.lock);
            while (w.run.load(std::memory_order_relaxed) == seen) SleepConditionVariableSRW(&w.wake, &w.lock, INFINITE, 0);
            ReleaseSRWLockExclusive(&w.lock);
        }
        AcquireSRWLockShared(&w.lock);
        seen = w.run.load(std::memory_order_relaxed);
        const bool quit = w.quit;
        const Task task = w.task;
        void* const* arguments = w.arguments;
        const int count = w.count;
        ReleaseSRWLockShared(&w.lock);
        if (quit) break;
        spins = task ? watchSpins : standBySpins;
        if (!task) continue;
        if (seat.index + 1 < count) task(arguments[seat.index + 1]);
        if (w.remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // Through the lock: the caller is either still to look or asleep already.
            AcquireSRWLockExclusive(&w.lock);
            ReleaseSRWLockExclusive(&w.lock);
            WakeConditionVariable(&w.allDone);
        }
    }
    DiscardStackBelowHere();
    return 0;
}

void BandWorkers::Announce(Task runTask, void* const* runArguments, int runCount, bool end) {
    AcquireSRWLockExclusive(&lock);
    task = runTask;
    arguments = runArguments;
    count = runCount;
    quit = end;
    run.fetch_add(1, std::memory_order_release);
    ReleaseSRWLockExclusive(&lock);
    WakeAllConditionVariable(&wake);
}

void BandWorkers::StandBy() {
    if (made) Announce(nullptr, nullptr, 0, false);
}

void BandWorkers::Run(Task runTask, void* const* runArguments, int runCount) {
    if (runCount < 1) return;
    while (made + 1 < runCount && made < maxThreads && Make(made)) ++made;
    const bool wakeThreads = made && runCount > 1;
    if (wakeThreads) {
        remaining.store(made, std::memory_order_relaxed);
        Announce(runTask, runArguments, runCount, false);
    }
    runTask(runArguments[0]);
    for (int i = wakeThreads ? made + 1 : 1; i < runCount; ++i) runTask(runArguments[i]);
    if (!wakeThreads) return;
    if (!Watch([&] { return remaining.load(std::memory_order_acquire) == 0; })) {
        AcquireSRWLockExclusive(&lock);
        while (remaining.load(std::memory_order_acquire) != 0) SleepConditionVariableSRW(&allDone, &lock, INFINITE, 0);
        ReleaseSRWLockExclusive(&lock);
    }
}

void BandWorkers::Park() {
    if (!made) return;
    void* none[maxThreads + 1] = {};
    Run([](void*) { DiscardStackBelowHere(); }, none, made + 1);
}

void BandWorkers::Stop() {
    if (!made) return;
    Announce(nullptr, nullptr, 0, true);
    HANDLE ended[maxThreads];
    for (int i = 0; i < made; ++i) ended[i] = threads[i].Get();
    WaitForMultipleObjects(DWORD(made), ended, TRUE, INFINITE);
    for (int i = 0; i < made; ++i) threads[i].Reset();
    made = 0;
    AcquireSRWLockExclusive(&lock);
    quit = false;
    ReleaseSRWLockExclusive(&lock);
}
