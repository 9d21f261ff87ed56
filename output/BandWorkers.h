// Threads that run the PNG writer's bands beside the calling thread. They are made on
// first use and kept until the workers are stopped or destroyed: eight of them made one
// after another under Wine cost a third of the time of a whole screen's PNG.
#pragma once
#include <windows.h>

#include "platform/KeptThread.h"

class BandWorkers {
public:
    using Task = KeptThread::Task;
    static constexpr int maxThreads = 7;

    BandWorkers() = default;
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
    // Made in order: the ones that run are the first.
    KeptThread threads[maxThreads];
};
