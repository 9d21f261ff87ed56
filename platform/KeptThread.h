// A thread kept to run one task at a time, made on first use and kept until stopped or
// destroyed: under Wine a new thread takes 0.3-0.6 ms to start running and writes most of
// its first megabyte of stack. Header-only, shared by every folder.
#pragma once
#include <windows.h>

#include "platform/Owned.h"

// Wine writes most of a thread's first megabyte of stack when the thread starts and frees
// an ended thread's stack only when the next thread ends, so the last thread to end would
// leave that megabyte for the life of the program. Its pages below this frame are not
// needed any more; on Windows the stack goes with the thread anyway.
inline void DiscardStackBelowHere() {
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

class KeptThread {
public:
    using Task = void (*)(void* argument);

    KeptThread() = default;
    // Ends the thread and waits for it.
    ~KeptThread() { Stop(); }
    KeptThread(const KeptThread&) = delete;
    KeptThread& operator=(const KeptThread&) = delete;

    // Starts task(argument) on the thread, making the thread first if need be; false, and
    // nothing started, when it cannot be made. Done() is signalled once the task has run.
    bool Start(Task task, void* argument) {
        if (!Made() && !Make()) return false;
        next = task;
        nextArgument = argument;
        SetEvent(go.Get());
        return true;
    }
    HANDLE Done() const { return done.Get(); }
    // Runs task(argument) on the thread and returns once it has run; on the calling
    // thread when no thread can be made.
    void Run(Task task, void* argument) {
        if (Start(task, argument)) {
            WaitForSingleObject(done.Get(), INFINITE);
        } else {
            task(argument);
        }
    }
    bool Made() const { return bool(thread); }
    // For a long wait: gives back the thread's used stack pages and keeps the thread.
    void Park() {
        if (Made()) Run([](void*) { DiscardStackBelowHere(); }, nullptr);
    }
    // Ends the thread and waits for it; the next Start makes it again.
    void Stop() {
        if (!Made()) return;
        next = nullptr;
        SetEvent(go.Get());
        WaitForSingleObject(thread.Get(), INFINITE);
        thread.Reset();
        go.Reset();
        done.Reset();
    }

private:
    bool Make() {
        go.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
        done.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
        if (go && done) thread.Reset(CreateThread(nullptr, 0, Loop, this, 0, nullptr));
        if (thread) return true;
        go.Reset();
        done.Reset();
        return false;
    }
    static DWORD WINAPI Loop(void* self) {
        KeptThread& t = *static_cast<KeptThread*>(self);
        for (;;) {
            // No task: the end.
            if (WaitForSingleObject(t.go.Get(), INFINITE) != WAIT_OBJECT_0 || !t.next) {
                DiscardStackBelowHere();
                return 0;
            }
            t.next(t.nextArgument);
            SetEvent(t.done.Get());
        }
    }

    KernelHandle thread;
    KernelHandle go;    // auto-reset: one task to run
    KernelHandle done;  // auto-reset: that task has run
    Task next = nullptr;
    void* nextArgument = nullptr;
};
