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

namespace {

// Wine writes most of a thread's first megabyte of stack when the thread starts and frees
// an ended thread's stack only when the next thread ends, so the last worker to end would
// leave that megabyte for the life of the program. Its pages below this frame are not
// needed any more; on Windows the stack goes with the thread anyway.
void DiscardStackBelowHere() {
    volatile char here = 0;
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    // A margin for the call below; reserved and guard pages at the bottom are skipped.
    const ULONG_PTR below = (reinterpret_cast<ULONG_PTR>(&here) - 16 * 1024) & ~ULONG_PTR(0xFFF);
    MEMORY_BASIC_INFORMATION region = {};
    while (low < below && VirtualQuery(reinterpret_cast<void*>(low), &region, sizeof region) &&
           (region.State != MEM_COMMIT || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS))))
        low = reinterpret_cast<ULONG_PTR>(region.BaseAddress) + region.RegionSize;
    if (low < below) VirtualAlloc(reinterpret_cast<void*>(low), below - low, MEM_RESET, PAGE_READWRITE);
}

}  // namespace

void BandWorkers::Park() {
    if (!made) return;
    void* none[maxThreads + 1] = {};
    Run([](void*) { DiscardStackBelowHere(); }, none, made + 1);
}

DWORD WINAPI BandWorkers::Loop(void* worker) {
    Worker& w = *static_cast<Worker*>(worker);
    for (;;) {
        if (WaitForSingleObject(w.go.Get(), INFINITE) != WAIT_OBJECT_0 || !w.task) {
            DiscardStackBelowHere();
            return 0;
        }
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
