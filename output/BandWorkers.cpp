#include "output/BandWorkers.h"

void BandWorkers::Stop() {
    for (KeptThread& t : threads) t.Stop();
}

void BandWorkers::Park() {
    int made = 0;
    while (made < maxThreads && threads[made].Made()) ++made;
    if (!made) return;
    void* none[maxThreads + 1] = {};
    Run([](void*) { DiscardStackBelowHere(); }, none, made + 1);
}

void BandWorkers::Run(Task task, void* const* arguments, int count) {
    if (count < 1) return;
    // Tasks 1 to `started` go to the threads, the rest stay here.
    HANDLE done[maxThreads];
    int started = 0;
    while (started + 1 < count && started < maxThreads && threads[started].Start(task, arguments[started + 1])) {
        done[started] = threads[started].Done();
        ++started;
    }
    task(arguments[0]);
    for (int i = started + 1; i < count; ++i) task(arguments[i]);
    if (started) WaitForMultipleObjects(DWORD(started), done, TRUE, INFINITE);
}
