// Threads that run the PNG writer's pieces beside the calling thread. They are made on
// first use and kept until the workers are stopped or destroyed: eight of them made one
// after another under Wine cost a third of the time of a whole screen's PNG.
#pragma once
#include <windows.h>

#include <atomic>

#include "platform/Owned.h"

class BandWorkers {
public:
    using Task = void (*)(void* argument);
    static constexpr int maxThreads = 15;

    BandWorkers() = default;
    ~BandWorkers() { Stop(); }
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    // Runs task(arguments[i]) for every i below count and returns when all have run:
    // arguments[0] on the calling thread, the others each on a kept thread. What has no
    // thread (more than maxThreads, or none could be made) runs on the calling thread too,
    // after arguments[0] and in order, so a task may wait for one with a lower index.
    void Run(Task task, void* const* arguments, int count);
    // Tasks are coming soon (the pixels are being fetched): the kept threads wake now and
    // watch for the next Run for a few milliseconds instead of being woken by it.
    void StandBy();
    // Ends the threads and waits for them; the next Run makes them again.
    void Stop();
    // For a long wait: gives back the used stack pages of every thread that runs tasks,
    // the calling one included, and keeps the threads for the next Run.
    void Park();

private:
    struct Seat {
        BandWorkers* owner;
        int index;           // runs arguments[index + 1]
        unsigned firstRun;   // the run it was made in
    };
    bool Make(int index);
    void Announce(Task task, void* const* arguments, int count, bool end);
    static DWORD WINAPI Loop(void* seat);

    // The kept threads wait on a condition variable, not an event each: waking them and
    // hearing that they are done then costs no call to Wine's server (an event costs
    // some 20 us a thread, one after another). A thread that has run its task watches
    // for the next run a moment before it sleeps: the PNG writer's second run follows
    // its first at once.
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;
    CONDITION_VARIABLE allDone = CONDITION_VARIABLE_INIT;
    std::atomic<unsigned> run{0};  // counts the runs; a new value wakes the threads
    std::atomic<int> remaining{0};  // threads that have not yet checked in this run
    KernelHandle threads[maxThreads];
    Seat seats[maxThreads] = {};
    int made = 0;
    // What the threads read once woken, written and read under the lock. No task: stand by.
    bool quit = false;
    Task task = nullptr;
    void* const* arguments = nullptr;
    int count = 0;
};
