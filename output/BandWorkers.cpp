#include "output/BandWorkers.h"

#include "platform/KeptThread.h"

bool BandWorkers::Ready() {
    for (int i = 0; i < 2; ++i) {
        if (!go[i]) go[i].Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    }
    if (!done) done.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    return go[0] && go[1] && done;
}

bool BandWorkers::Make(int index) {
    seats[index] = {this, index};
    threads[index].Reset(CreateThread(nullptr, 0, Loop, &seats[index], 0, nullptr));
    return bool(threads[index]);
}

DWORD WINAPI BandWorkers::Loop(void* argument) {
    const Seat& seat = *static_cast<Seat*>(argument);
    BandWorkers& w = *seat.owner;
    // Made during a run, before its event was set: that run is the first to wait for.
    for (unsigned run = w.run;; ++run) {
        WaitForSingleObject(w.go[run & 1].Get(), INFINITE);
        if (w.quit) break;
        if (seat.index + 1 < w.count) w.task(w.arguments[seat.index + 1]);
        if (w.remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) SetEvent(w.done.Get());
    }
    DiscardStackBelowHere();
    return 0;
}

void BandWorkers::Run(Task runTask, void* const* runArguments, int runCount) {
    if (runCount < 1) return;
    if (runCount > 1 && Ready()) {
        while (made + 1 < runCount && made < maxThreads && Make(made)) ++made;
    }
    const bool wake = made && runCount > 1;
    if (wake) {
        task = runTask;
        arguments = runArguments;
        count = runCount;
        remaining.store(made, std::memory_order_relaxed);
        ResetEvent(go[(run + 1) & 1].Get());
        SetEvent(go[run & 1].Get());
    }
    runTask(runArguments[0]);
    for (int i = wake ? made + 1 : 1; i < runCount; ++i) runTask(runArguments[i]);
    if (wake) {
        WaitForSingleObject(done.Get(), INFINITE);
        ++run;
    }
}

void BandWorkers::Park() {
    if (!made) return;
    void* none[maxThreads + 1] = {};
    Run([](void*) { DiscardStackBelowHere(); }, none, made + 1);
}

void BandWorkers::Stop() {
    if (!made) return;
    quit = true;
    ResetEvent(go[(run + 1) & 1].Get());
    SetEvent(go[run & 1].Get());
    HANDLE ended[maxThreads];
    for (int i = 0; i < made; ++i) ended[i] = threads[i].Get();
    WaitForMultipleObjects(DWORD(made), ended, TRUE, INFINITE);
    for (int i = 0; i < made; ++i) threads[i].Reset();
    made = 0;
    quit = false;
    ResetEvent(go[run & 1].Get());
}
