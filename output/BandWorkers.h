// Threads that run the PNG writer's bands beside the calling thread. They are made on
// first use and kept until the workers are stopped or destroyed: under Wine a new thread takes
// 0.3-0.6 ms to start running, and eight of them made one after another cost a third of
// the time of a whole screen's PNG.
#pragma once
#include <windows.h>

#include "platform/KernelHandle.h"

class BandWorkers {
public:
    using Task = void (*)(void* argument);
    static constexpr int maxThreads = 7;

    BandWorkers() = default;
    // Ends the threads and waits for them.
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
    struct Worker {
        KernelHandle thread;
        KernelHandle go;    // auto-reset: one task to run
        KernelHandle done;  // auto-reset: that task has run
        Task task = nullptr;  // null: end the thread
        void* argument = nullptr;
    };
    static DWORD WINAPI Loop(void* worker);
    // Whether worker i is running, starting it now if need be; the ones below it are.
    bool Ready(int i);

    Worker workers[maxThreads];
    int made = 0;
};
