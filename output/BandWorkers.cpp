#include "output/BandWorkers.h"

void BandWorkers::Stop() {
    for (int i = 0; i < made; ++i) {
        Worker& w = workers[i];
        w.task = nullptr;
        SetEvent(w.go);
        WaitForSingleObject(w.thread, INFINITE);
        CloseHandle(w.thread);
        CloseHandle(w.go);
        CloseHandle(w.done);
        w = Worker{};
    }
    made = 0;
}

DWORD WINAPI BandWorkers::Loop(void* worker) {
    Worker& w = *static_cast<Worker*>(worker);
    for (;;) {
        if (WaitForSingleObject(w.go, INFINITE) != WAIT_OBJECT_0 || !w.task) return 0;
        w.task(w.argument);
        SetEvent(w.done);
    }
}

bool BandWorkers::Ready(int i) {
    if (i < made) return true;
    // Threads are made in order, so i == made here.
    Worker& w = workers[i];
    w.go = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    w.done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    w.thread = w.go && w.done ? CreateThread(nullptr, 0, Loop, &w, 0, nullptr) : nullptr;
    if (!w.thread) {
        if (w.go) CloseHandle(w.go);
        if (w.done) CloseHandle(w.done);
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
        SetEvent(w.go);
        done[started++] = w.done;
    }
    task(arguments[0]);
    for (int i = started + 1; i < count; ++i) task(arguments[i]);
    if (started) WaitForMultipleObjects(DWORD(started), done, TRUE, INFINITE);
}
