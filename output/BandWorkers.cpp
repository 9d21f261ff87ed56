#include "output/BandWorkers.h"

void BandWorkers::Stop() {
    for (int i = 0; i < made; ++i) {
        Worker& w = workers[i];
        w.task = nullptr;
        SetEvent(w.go.Get());
        WaitForSingleObject(w.thread.Get(), INFINITE);
        w = Worker{};
    }
    made = 0;
}

DWORD WINAPI BandWorkers::Loop(void* worker) {
    Worker& w = *static_cast<Worker*>(worker);
    for (;;) {
        if (WaitForSingleObject(w.go.Get(), INFINITE) != WAIT_OBJECT_0 || !w.task) return 0;
        w.task(w.argument);
        SetEvent(w.done.Get());
    }
}

bool BandWorkers::Ready(int i) {
    if (i < made) return true;
    // Threads are made in order, so i == made here.
    Worker& w = workers[i];
    w.go.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    w.done.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (w.go && w.done) w.thread.Reset(CreateThread(nullptr, 0, Loop, &w, 0, nullptr));
    if (!w.thread) {
        w = Worker{};
        return false;
    }
    ++made;
    return true;
}

void BandWorkers::Run(Task task, void* const* arguments, int count) {
    if (count < 1) return;
    // Tasks 1 to `started` go to the threads, the rest stay here.
    HANDLE done[maxThreads];
    int started = 0;
    while (started + 1 < count && started < maxThreads && Ready(started)) {
        Worker& w = workers[started];
        w.task = task;
        w.argument = arguments[started + 1];
        SetEvent(w.go.Get());
        done[started++] = w.done.Get();
    }
    task(arguments[0]);
    for (int i = started + 1; i < count; ++i) task(arguments[i]);
    if (started) WaitForMultipleObjects(DWORD(started), done, TRUE, INFINITE);
}
