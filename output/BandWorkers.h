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
    // Ends the threads and waits for them; the next Run makes them again.
    void Stop();
    // For a long wait: gives back the used stack pages of every thread that runs tasks,
    // the calling one included, and keeps the threads for the next Run.
    void Park();

private:
    struct Seat {
        BandWorkers* owner;
        int index;  // runs arguments[index + 1]
    };
    bool Ready();
    bool Make(int index);
    static DWORD WINAPI Loop(void* seat);

    // Every kept thread wakes on one event, so that a run costs the calling thread one
    // call to the system, not one a thread (some 70 us each under Wine). Two events taken
    // in turn: the one of the next run is reset before this run's is set, while no thread
    // can still be waiting on it.
    KernelHandle go[2];
    KernelHandle done;  // auto-reset: the last thread of a run has checked in
    KernelHandle threads[maxThreads];
    Seat seats[maxThreads] = {};
    int made = 0;
    // What the threads read once woken.
    unsigned run = 0;
    bool quit = false;
    Task task = nullptr;
    void* const* arguments = nullptr;
    int count = 0;
    std::atomic<int> remaining{0};
};
